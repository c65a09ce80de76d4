// Two worlds alive at once, as when a scene check builds a world of its own while the game runs:
// every service call lands in the backend of the caller's own world, whichever world was made last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/analytics/test_analytics.hpp"
#include "engine/input/input_system.hpp"
#include "engine/physics/bullet_physics.hpp"
#include "game/services/CustomAnalytics.hpp"
#include "game/services_fixture.hpp"
#include "platform/input.hpp"
#include "platform/physics.hpp"

using namespace services_test;

namespace {

// Asks the physics and input of its own world every frame, as a turret or a car does.
class ServiceCaller : public eng::Behaviour {
public:
    float ray_distance = -1;  // -1 while the ray strikes nothing
    std::string held;         // which of "w" and "s" is held
    void frame() override {
        eng::RaycastHit hit;
        eng::physics::RayQuery query;
        query.origin = eng::vec3(0);
        query.direction = eng::vec3(0, 0, 1);
        query.max_distance = 100;
        ray_distance = eng::physics::raycast(world(), query, hit) ? hit.distance : -1;
        held.clear();
        for (const char* key : {"w", "s"})
            if (eng::input::key(world(), key)) held += key;
    }
};

// One world with its own backends, a wall across the z axis at `wall_z`, and one key held.
struct WorldWithBackends {
    std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
    eng::InputSystem* input = &world->add_system(std::make_unique<eng::InputSystem>());
    eng::BulletPhysics* physics = &world->add_system(std::make_unique<eng::BulletPhysics>(*world));
    eng::ads::LocalAdsSystem* ads = &eng::ads::install_local_ads(*world);
    eng::analytics::TestAnalytics* analytics = &eng::analytics::install_test_analytics(*world);
    ServiceCaller* caller = nullptr;
    AdLayer ad_layer;

    WorldWithBackends(float wall_z, const char* held_key, const char* app_id) {
        {
            eng::World::CreationBatch batch(*world);
            auto& wall = world->create_object("Wall");
            wall.transform().set_position(eng::vec3(0, 0, wall_z));
            wall.add_component<eng::BoxCollider>().size = eng::vec3(10, 10, 1);
            caller = &world->create_object("Caller").add_component<ServiceCaller>();
        }
        ad_layer = add_ad_layer(*world);
        ad_layer.primary->appid = app_id;
        input->hold(held_key);
    }
    std::vector<std::string> initialised_apps() const {
        std::vector<std::string> out;
        for (auto& call : ads->ledger().calls_of("initialize"))
            if (call.network == "primary") out.push_back(call.target);
        return out;
    }
};

class TwoWorlds : public ServicesWorld {};

TEST_F(TwoWorlds, EachServiceCallReachesItsOwnWorldsBackend) {
    world.reset();  // the fixture's world would be a third one
    WorldWithBackends game(10, "w", "game-app");
    WorldWithBackends check(20, "s", "check-app");  // made last, as a scene check's world is

    game.world->step(1.0 / 60.0);  // the game's frame runs while the check's world lives
    EXPECT_FLOAT_EQ(game.caller->ray_distance, 9.5f) << "the ray strikes the game's own wall";
    EXPECT_EQ(game.caller->held, "w");
    EXPECT_EQ(game.initialised_apps(), std::vector<std::string>{"game-app"});
    EXPECT_TRUE(check.initialised_apps().empty()) << "the check's world has run no frame";

    CustomAnalytics::logLevelStarted(*game.world, "Home Screen", 0);
    EXPECT_EQ(game.analytics->events(), std::vector<std::string>{"level_started_Home Screen_0"});
    EXPECT_TRUE(check.analytics->events().empty());

    check.world->step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(check.caller->ray_distance, 19.5f);
    EXPECT_EQ(check.caller->held, "s");
    EXPECT_EQ(check.initialised_apps(), std::vector<std::string>{"check-app"});
    EXPECT_EQ(game.initialised_apps(), std::vector<std::string>{"game-app"});

    check.world.reset();  // the check ends; the game's services are untouched by it
    game.world->step(1.0 / 60.0);
    EXPECT_FLOAT_EQ(game.caller->ray_distance, 9.5f);
    EXPECT_EQ(game.caller->held, "w");
}

}  // namespace
