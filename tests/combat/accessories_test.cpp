// The gun accessories: the car shows only the stored gun, and onguns switches its object on at
// every enabling.
#include "game/combat/onguns.hpp"
#include "game/combat/purchaseguns.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace {

// The stored gun is shown as stored when the car has it (ownership is the shop's business); a
// value no shop writes shows the first gun, which everyone owns, never the dearest at the end.
TEST(GunAccessories, OnlyTheStoredGunIsShown) {
    struct Case {
        const char* what;
        std::optional<std::variant<int, std::string>> stored;  // none: never written
        int shown;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"fresh install", std::nullopt, 0, ""},
        {"shop stored 2", 2, 2, ""},
        {"shop stored 1", 1, 1, ""},
        {"the last gun", 3, 3, ""},
        {"past the last gun", 99, 0, "Selected_gun 99 is outside 0..3; using 0"},
        {"one past the last gun", 4, 0, "Selected_gun 4 is outside 0..3; using 0"},
        {"negative", -1, 0, "Selected_gun -1 is outside 0..3; using 0"},
        {"text", std::string("2"), 0, "Selected_gun is not an integer; using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::ClassState::reset_all();
        eng::World world;
        if (c.stored) {
            if (auto* number = std::get_if<int>(&*c.stored))
                world.store().set_int("Selected_gun", *number);
            else
                world.store().set_string("Selected_gun", std::get<std::string>(*c.stored));
        }
        std::vector<eng::GameObject*> guns;
        purchaseguns* shower = nullptr;
        {
            eng::World::CreationBatch batch(world);
            auto& car = world.create_object("Car");
            shower = &car.add_component<purchaseguns>();
            for (int i = 0; i < 4; ++i) {
                auto& gun = world.create_object("Gun" + std::to_string(i), &car.transform());
                gun.set_active(i % 2 == 0);  // whatever the scene data had active
                shower->guns.push_back(gun);
                guns.push_back(&gun);
            }
        }
        eng::LogCapture log;
        world.step(0.02);
        EXPECT_EQ(log.count("Guns For Player"), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(guns[static_cast<std::size_t>(i)]->active_self(), i == c.shown) << "gun " << i;
        EXPECT_EQ(shower->gunIndex, c.shown);
        if (*c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
        } else {
            EXPECT_FALSE(log.contains("Selected_gun"));
        }
    }
}

TEST(GunAccessories, OngunsSwitchesItsObjectOnAtEveryEnabling) {
    eng::ClassState::reset_all();
    eng::World world;
    auto& lamp = world.create_object("Lamp");
    auto& holder = world.create_object("Holder");
    // Off before the component is added, so obj_new is set by the time of the first enabling.
    holder.set_active(false);
    holder.add_component<onguns>().obj_new = lamp;
    for (int round = 0; round < 3; ++round) {
        // Switching the lamp off again in each round makes rounds 1 and 2 fail if the component
        // acted only the first time.
        lamp.set_active(false);
        holder.set_active(true);
        EXPECT_TRUE(lamp.active_self()) << "round " << round;
        holder.set_active(false);
        EXPECT_TRUE(lamp.active_self()) << "never switched off";
    }
}

}  // namespace
