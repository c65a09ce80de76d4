// The world's grid of damage receivers: whatever moves, switches, gains or loses a receiver or is
// destroyed, a search by place names every receiver within the radius, in creation order, as a
// walk over every object of the world would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/random.hpp"
#include "platform/registration.hpp"
#include "platform/weapons.hpp"
#include "platform/world.hpp"

namespace {

using eng::vec3;

class Target : public eng::Component, public eng::DamageReceiver {
public:
    void ApplyDamage(const eng::DamageRecord&) override {}
};

class Plain : public eng::Component {};

// What a blast reaches: the active, live objects with a receiver within the radius.
bool reached(const eng::GameObject& o, vec3 centre, float radius) {
    return o.active_in_hierarchy() && !o.destroyed() && o.get_component<Target>() &&
           eng::math::distance(centre, o.transform().position()) <= radius;
}

std::vector<const eng::GameObject*> walk_every_object(const eng::World& world, vec3 centre, float radius) {
    std::vector<const eng::GameObject*> out;
    for (const auto& o : world.objects())
        if (reached(*o, centre, radius)) out.push_back(o.get());
    return out;
}

std::vector<const eng::GameObject*> from_the_grid(const eng::World& world, vec3 centre, float radius) {
    std::vector<eng::GameObject*> near;
    world.receivers_near(centre, radius, near);
    std::vector<const eng::GameObject*> out;
    for (eng::GameObject* o : near)
        if (reached(*o, centre, radius)) out.push_back(o);
    return out;
}

TEST(ReceiversNear, AnswerAsAWalkOverEveryObject) {
    eng::World world;
    eng::random::seed(5);
    std::vector<eng::GameObject*> all;
    auto place = [&](const std::string& name, eng::Transform* parent) -> eng::GameObject& {
        auto& o = world.create_object(name, parent);
        o.transform().set_local_position(vec3(eng::random::range(-120.0f, 120.0f), eng::random::range(-3.0f, 3.0f),
                                              eng::random::range(-120.0f, 120.0f)));
        all.push_back(&o);
        return o;
    };
    for (int i = 0; i < 300; ++i) {
        auto& o = place("R" + std::to_string(i), nullptr);
        if (i % 3 == 0) o.add_component<Plain>();
        else o.add_component<Target>();
    }
    // Receivers riding a convoy move only through their parent's moves.
    auto& convoy = place("Convoy", nullptr);
    for (int i = 0; i < 30; ++i) place("Rider" + std::to_string(i), &convoy.transform()).add_component<Target>();

    for (int round = 0; round < 40; ++round) {
        for (int probe = 0; probe < 40; ++probe) {
            vec3 at(eng::random::range(-150.0f, 150.0f), 0.5f, eng::random::range(-150.0f, 150.0f));
            float radius = eng::random::range(0.0f, 40.0f);
            // Radii that reach exactly to an object, or stop an ulp short of it, and blasts
            // wider than the whole field.
            if (probe % 4 == 1 || probe % 4 == 2) {
                radius = eng::math::distance(at, all[static_cast<std::size_t>(eng::random::range(0, static_cast<int>(all.size())))]
                                                     ->transform().position());
                if (probe % 4 == 2) radius = std::nextafter(radius, 0.0f);
            } else if (probe % 4 == 3 && probe % 8 == 7) {
                radius = 1e6f;
            }
            ASSERT_EQ(from_the_grid(world, at, radius), walk_every_object(world, at, radius))
                << "round " << round << " probe " << probe << " radius " << radius;
        }
        // Move a few far and many a little, drive the convoy, switch, re-equip and destroy.
        for (int k = 0; k < 40; ++k) {
            auto* o = all[static_cast<std::size_t>(eng::random::range(0, static_cast<int>(all.size())))];
            if (o->destroyed() || o == &convoy) continue;
            const float step = k < 5 ? 100.0f : 4.0f;
            o->transform().translate(vec3(eng::random::range(-step, step), 0, eng::random::range(-step, step)));
        }
        convoy.transform().translate(vec3(eng::random::range(-20.0f, 20.0f), 0, eng::random::range(-20.0f, 20.0f)));
        convoy.transform().rotate(vec3(0, 25, 0));
        auto* pick = all[static_cast<std::size_t>(round * 7)];
        if (!pick->destroyed()) {
            if (round % 3 == 0) pick->set_active(!pick->active_self());
            if (round % 3 == 1 && !pick->get_component<Target>()) pick->add_component<Target>();
            if (round % 3 == 2) world.destroy(*pick);
        }
        if (round % 5 == 4) {
            auto& late = place("Late" + std::to_string(round), nullptr);
            late.add_component<Target>();
        }
        world.step(eng::World::physics_step_seconds);
    }
}

TEST(ReceiversNear, NamesOnlyObjectsThatCarriedAReceiver) {
    eng::World world;
    auto& plain = world.create_object("Plain");
    plain.add_component<Plain>();
    auto& target = world.create_object("Target");
    target.add_component<Target>();
    std::vector<eng::GameObject*> near{&plain};
    world.receivers_near(vec3(0), 5, near);
    EXPECT_EQ(near, std::vector<eng::GameObject*>{&target}) << "the list is replaced, never added to";
    world.receivers_near(vec3(0), std::nanf(""), near);
    EXPECT_TRUE(near.empty()) << "a broken radius reaches nothing";
}

}  // namespace
