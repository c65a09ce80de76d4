// The gun accessories: the car shows only the stored gun, and onguns switches its object on at
// every enabling.
#include "game/combat/onguns.hpp"
#include "game/combat/purchaseguns.hpp"
#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"
#include <gtest/gtest.h>

namespace {

TEST(GunAccessories, OnlyTheStoredGunIsShown) {
    struct Case {
        const char* what;
        int stored;  // -1: never written
        int shown;
    };
    for (const Case& c : {Case{"fresh install", -1, 0}, Case{"shop stored 2", 2, 2}, Case{"shop stored 1", 1, 1}}) {
        SCOPED_TRACE(c.what);
        // Clears state kept per class, so that one case can't influence the next.
        eng::ClassState::reset_all();
        eng::World world;
        if (c.stored >= 0) world.store().set_int("Selected_gun", c.stored);
        std::vector<eng::GameObject*> guns;
        {
            // The component is added before its guns exist. The batch stays open until the list is
            // full, and the inner block closes it before the step.
            eng::World::CreationBatch batch(world);
            auto& car = world.create_object("Car");
            auto& shower = car.add_component<purchaseguns>();
            for (int i = 0; i < 4; ++i) {
                auto& gun = world.create_object("Gun" + std::to_string(i), &car.transform());
                // Guns 0 and 2 start active, so showing gun 1 takes both directions: switching it
                // on and the other two off.
                gun.set_active(i % 2 == 0);  // whatever the scene data had active
                shower.guns.push_back(gun);
                guns.push_back(&gun);
            }
        }
        eng::LogCapture log;
        world.step(0.02);
        EXPECT_EQ(log.count("Guns For Player"), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(guns[static_cast<std::size_t>(i)]->active_self(), i == c.shown) << "gun " << i;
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
