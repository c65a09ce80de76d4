// The coin shops' money paths that the scenarios cannot reach (a purchase whose save fails,
// balances no honest play reaches), the palette, and the scene rule that keeps the shops' rows
// in the order the levels use the stored index.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>

#include "economy_fixture.hpp"
#include "engine/data/json_scene_source.hpp"
#include "game/frontend/GunSelection.hpp"
#include "game/frontend/Selectcar.hpp"
#include "game/state/prefs_keys.hpp"
#include "platform/assets.hpp"
#include "platform/visuals.hpp"
#include "support/scratch_dir.hpp"

using economy_test::EconomyGame;

namespace {

// Both shops by what tells them apart.
struct ShopCase {
    // Ends up in the generated test names, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* scene;
    // Builds the store key of the ownership flag for an item index, so one test body can check
    // either shop.
    std::string (*owned)(int);
    std::string_view chosen;
    // The other shop's choice key, kept here so that a test can check that a purchase in this shop
    // leaves it alone.
    std::string_view other_chosen;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ShopCase& c, std::ostream* os) { *os << c.name; }

const ShopCase car_shop{"car_shop", "CarShop", &keys::unlock_car, keys::Selected_Car, keys::Selected_gun};
const ShopCase gun_shop{"gun_shop", "GunShop", &keys::unlock_gun, keys::Selected_gun, keys::Selected_Car};

// The two shops are different component types that share operation names, so the tests reach them
// by name through the type information rather than through a C++ type.
class Shop : public EconomyGame, public ::testing::WithParamInterface<ShopCase> {
protected:
    void next() { call("Next_car"); }
    void buy() { call("Buy_Car"); }
    // Looks through every component of the Shop object for one that has the operation; if several
    // had it, the last would be used. The fatal assertion returns from this helper only, before
    // the null pointer is used, and the calling test carries on with a recorded failure.
    void call(const char* op) {
        eng::Component* shop = nullptr;
        for (auto& c : object("Shop").components())
            if (c->type().find_operation(op)) shop = c.get();
        ASSERT_NE(shop, nullptr);
        shop->type().find_operation(op)->call(*shop, {});
    }
    // Reads the price from the label of the item on show, so no test has to repeat the prices in
    // the scene files. std::stoi throws if the label doesn't start with a number.
    int price_shown() { return std::stoi(component<eng::Text>("Canvas/Price/Value").text); }
    std::string coins_shown() { return component<eng::Text>("Canvas/Coins/Value").text; }
    std::string notice_shown() { return component<eng::Text>("Canvas/SaveNotice").text; }
};

// Adds nothing to Shop but a suite name of its own, which the instantiation below needs.
class ShopFailedSave : public Shop {};

TEST_P(ShopFailedSave, LeavesCoinsOwnershipChoiceAndScreenAsTheyWereWhicheverWriteFails) {
    const ShopCase& c = GetParam();
    // Each pass fails a different write of the purchase. This also pins that there are at least
    // three: with only two, the pass for 3 would fail nothing, the first Buy would go through and
    // the unchanged-coins check would catch it.
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE("failing write " + std::to_string(failing));
        // Every pass gets the same store back, and the pass before ended with item 1 bought. The
        // three writes below undo that, and they come before the scene opens so that the shop
        // starts from them.
        auto& store = flaky_store();
        store.set_int(keys::total_coins, 5000);
        store.set_int(c.owned(1), 0);
        store.set_int(c.chosen, 0);
        open(c.scene);
        next();
        // Armed only now because the count restarts here: writes made while opening the shop or
        // moving to item 1 must not use it up. With 2, the first write lands in the group and the
        // second is refused, which makes the outermost commit roll both back.
        store.fail_write(failing);
        buy();
        EXPECT_EQ(store.get_int(keys::total_coins), 5000);
        EXPECT_EQ(store.get_int(c.owned(1)), 0);
        EXPECT_EQ(store.get_int(c.chosen), 0);
        EXPECT_EQ(coins_shown(), "5000");
        EXPECT_TRUE(active("Canvas/Buy"));
        EXPECT_FALSE(active("Canvas/Choose"));
        EXPECT_EQ(notice_shown(), "The purchase could not be saved") << "a Buy button that does nothing, silently";

        // Nothing needs disarming: the write counter only goes up, so it equals the failing number
        // once and later writes pass through.
        buy();  // the store works again
        EXPECT_EQ(notice_shown(), "");
        // The label still shows item 1 after the purchase, so its price can be read here.
        EXPECT_EQ(store.get_int(keys::total_coins), 5000 - price_shown());
        EXPECT_EQ(store.get_int(c.owned(1)), 1);
        EXPECT_EQ(store.get_int(c.chosen), 1);
        EXPECT_EQ(store.get_int(c.other_chosen), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, ShopFailedSave, ::testing::Values(car_shop, gun_shop),
                         [](const auto& p) { return std::string(p.param.name); });

struct BalanceCase {
    const char* name;
    int stored;
    bool buys;
    int after;  // with the price of item 1 taken off where it buys
};

// A separate suite name again, so that these tests are instantiated on their own.
class ShopBalance : public Shop {};

TEST_P(ShopBalance, BuysOnlyFromAStoredBalanceThatCoversThePriceAndNeverWraps) {
    const ShopCase& c = GetParam();
    // The lowest balance is there because subtracting a price from INT_MIN before comparing would
    // overflow a signed int, which is undefined and could come out as a large positive balance.
    const BalanceCase cases[] = {
        {"negative", -1, false, -1},
        {"lowest", INT_MIN, false, INT_MIN},
        {"highest", INT_MAX, true, INT_MAX},
    };
    for (const BalanceCase& b : cases) {
        SCOPED_TRACE(b.name);
        // The cases share one store, so ownership is cleared each time; otherwise a purchase in
        // one case would carry over to the next.
        store().set_int(c.owned(1), 0);
        store().set_int(keys::total_coins, b.stored);
        open(c.scene);
        next();
        const int price = price_shown();
        buy();
        EXPECT_EQ(store().get_int(c.owned(1)), b.buys ? 1 : 0);
        // The price comes off here rather than in the table, as it is known only once the shop is
        // open: the highest case expects INT_MAX minus the price shown.
        EXPECT_EQ(store().get_int(keys::total_coins), b.buys ? b.after - price : b.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, ShopBalance, ::testing::Values(car_shop, gun_shop),
                         [](const auto& p) { return std::string(p.param.name); });

class CarShopPalette : public EconomyGame {
protected:
    // Looked up again on each call, so it also works after a scene change, when a reference kept
    // from the earlier scene should not be used.
    Selectcar& shop() { return component<Selectcar>("Shop"); }
};

TEST_F(CarShopPalette, RecoloursOnlyTheCarOnShowAndIsGoneAfterComingBack) {
    open("CarShop");
    shop().Next_car();
    auto& blue_body = component<eng::MeshRenderer>("PlayerCarBlue/Body");
    auto& red_body = component<eng::MeshRenderer>("PlayerCar/Body");
    // A copy, not a reference, so it still holds the old colour when compared after the
    // recolouring.
    const eng::Color red_before = red_body.color();
    shop().color_selected(2);
    EXPECT_TRUE(Selectcar::yes_color);
    EXPECT_EQ(Selectcar::color_selected_number, 2);
    // The recoloured body must get a material of its own; painting the shared one would change
    // whatever else uses it.
    EXPECT_TRUE(blue_body.has_own_material());
    EXPECT_EQ(blue_body.color(), shop().selected_color[2]);
    EXPECT_EQ(red_body.color(), red_before);
    EXPECT_FALSE(red_body.has_own_material());
    // Other users of the blue paint keep it.
    EXPECT_EQ(blue_body.shared_material()->color, (eng::Color{0.12f, 0.3f, 0.85f, 1}));

    world().load_scene("MainMenu");
    frames(1);
    open("CarShop");
    EXPECT_FALSE(component<eng::MeshRenderer>("PlayerCarBlue/Body").has_own_material());
    // The class-wide choice outlives the scene, as nothing reads it.
    EXPECT_TRUE(Selectcar::yes_color);
}

TEST_F(CarShopPalette, APaletteIndexOutsideThePaletteUsesTheNearestColourWithAWarning) {
    open("CarShop");
    // No Next_car here, so the first car, PlayerCar, is the one on show that takes the last
    // palette colour.
    shop().color_selected(40);
    EXPECT_EQ(component<eng::MeshRenderer>("PlayerCar/Body").color(), shop().selected_color.back());
    EXPECT_EQ(log_count("palette colour 40 is outside"), 1u);
}

// ---------------------------------------------------------------- the rows match the level scenes

class ShopRows : public ::testing::Test {
protected:
    // Each test works on its own copy of the assets, so it can break scenes and templates without
    // touching the source tree or another test.
    ShopRows() {
        std::filesystem::copy(std::filesystem::path(TR_SOURCE_DIR) / "assets", dir.path() / "assets",
                              std::filesystem::copy_options::recursive);
        eng::Assets::set_root(dir.path() / "assets");
    }
    ~ShopRows() override { eng::Assets::set_root(before_); }
    // A missing or malformed file makes the parser throw, which fails the test at the read.
    nlohmann::json read(const std::string& relative) {
        std::ifstream in(dir.path() / "assets" / relative);
        return nlohmann::json::parse(in);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // scene source reads it.
    void write(const std::string& relative, const nlohmann::json& j) {
        std::ofstream(dir.path() / "assets" / relative) << j.dump(2);
    }
    // A new source for each call, so nothing held by an earlier one can hide an edit. An empty
    // list means the scene was accepted.
    std::vector<std::string> problems(const std::string& scene) {
        auto source = std::make_shared<eng::data::JsonSceneSource>(dir.path() / "assets");
        std::vector<std::string> errors;
        source->prepare(scene, errors);
        return errors;
    }
    // Matches part of a message, so a test can give just the start of it, and other errors in the
    // list don't matter.
    static bool mentions(const std::vector<std::string>& errors, const std::string& text) {
        for (auto& e : errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    }
    // Initialised before the constructor body changes the root, so it holds the earlier one. The
    // destructor puts that back before the scratch directory member is destroyed.
    std::filesystem::path before_ = eng::Assets::root();
    test_support::ScratchDir dir{"shop-rows"};
};

TEST_F(ShopRows, ShippedShopsMatchTheLevels) {
    EXPECT_EQ(problems("CarShop"), std::vector<std::string>{});
    EXPECT_EQ(problems("GunShop"), std::vector<std::string>{});
}

TEST_F(ShopRows, ALevelThatSpawnsTheCarsInAnotherOrderRefusesTheCarShop) {
    auto level = read("scenes/Mode1.json");
    // Only top-level objects are searched. If the controller were nested, nothing would be swapped
    // and the expected message would be absent, so the test would fail rather than pass by
    // accident.
    for (auto& o : level["objects"])
        if (o.contains("components"))
            for (auto& c : o["components"])
                if (c["type"] == "GamePlayController")
                    std::swap(c["fields"]["player_cars"][1], c["fields"]["player_cars"][2]);
    write("scenes/Mode1.json", level);
    auto errors = problems("CarShop");
    EXPECT_TRUE(mentions(errors, "Selectcar Cars/1 is \"PlayerCarBlue\" but GamePlayController player_cars/1 in Mode1 "
                                 "spawns \"PlayerCarGreen\""))
        << ::testing::PrintToString(errors);
    EXPECT_TRUE(problems("Mode1").empty()) << "the level itself is fine; the shop is what stores the index";
}

// Free Mode spawns the stored choice too, from its own list: out of step, the shop's index would
// put the player in a car they never chose there.
TEST_F(ShopRows, FreeModeSpawningTheCarsInAnotherOrderOrFewerRefusesTheCarShop) {
    struct Case {
        std::function<void(nlohmann::json&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {[](nlohmann::json& cars) { std::swap(cars[0], cars[3]); },
         "Selectcar Cars/0 is \"PlayerCar\" but SelectedCarSpawner player_cars/0 in FreeMode spawns \"PlayerCarYellow\""},
        {[](nlohmann::json& cars) { cars.erase(1); }, "Selectcar offers 4 cars but SelectedCarSpawner in FreeMode spawns only 3"},
    };
    const auto shipped = read("scenes/FreeMode.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new copy of the shipped scene for each case, so the swap of the first isn't still
        // there when the second removes a car.
        auto scene = shipped;
        int edited = 0;
        for (auto& o : scene["objects"])
            if (o.contains("components"))
                for (auto& component : o["components"])
                    if (component["type"] == "SelectedCarSpawner") c.edit(component["fields"]["player_cars"]), ++edited;
        // Guards the edit itself: with no spawner found, or more than one, the result below would
        // not show what the case is about.
        ASSERT_EQ(edited, 1);
        write("scenes/FreeMode.json", scene);
        auto errors = problems("CarShop");
        EXPECT_TRUE(mentions(errors, c.expected)) << ::testing::PrintToString(errors);
    }
}

TEST_F(ShopRows, ALevelWithFewerCarsThanTheShopOffersRefusesTheCarShop) {
    auto level = read("scenes/Mode1.json");
    // Removing the last entry keeps cars 0 to 2 in step with the shop, so the difference is the
    // count, 4 against 3.
    for (auto& o : level["objects"])
        if (o.contains("components"))
            for (auto& c : o["components"])
                if (c["type"] == "GamePlayController") c["fields"]["player_cars"].erase(3);
    write("scenes/Mode1.json", level);
    EXPECT_TRUE(mentions(problems("CarShop"), "Selectcar offers 4 cars but GamePlayController in Mode1 spawns only 3"));
}

// The car shop's bars must rank the cars as they drive: a bar moved, or a car retuned, so that
// the shop would promise what the road does not give, refuses the shop and says which cars.
TEST_F(ShopRows, StatBarsThatRankTheCarsOtherwiseThanTheyDriveRefuseTheCarShop) {
    struct Case {
        const char* what;
        // Either the shop scene, where a bar is moved, or a car template, where the car changes
        // and the bars stay.
        const char* file;
        std::function<void(nlohmann::json&)> edit;
        const char* expected;
    };
    // Finds the Selectcar fields at any depth, going into children, and returns a reference so
    // that edits land in the caller's JSON. The scene must contain a Selectcar, as the result is
    // dereferenced. The walk is a std::function because it has to call itself.
    auto selector = [](nlohmann::json& scene) -> nlohmann::json& {
        std::function<nlohmann::json*(nlohmann::json&)> walk = [&](nlohmann::json& objects) -> nlohmann::json* {
            for (auto& o : objects) {
                if (o.contains("components"))
                    for (auto& c : o["components"])
                        if (c["type"] == "Selectcar") return &c["fields"];
                if (o.contains("children"))
                    if (auto* found = walk(o["children"])) return found;
            }
            return nullptr;
        };
        return *walk(scene["objects"]);
    };
    auto tuning = [](nlohmann::json& car, const char* field, double value) {
        for (auto& c : car["object"]["components"])
            if (c["type"] == "CarController") c["fields"][field] = value;
    };
    // In the first case, swapping 0.75 and 0.95 puts the blue car's bar above the yellow one's
    // although blue is slower, 148.8 against 165.6 km/h. In the second, green's raised bar claims
    // the better handling while its turning circle is wider, 23.9 against 19.4 m.
    const Case cases[] = {
        {"speed bars swapped", "scenes/CarShop.json",
         [&](nlohmann::json& j) { std::swap(selector(j)["speed_value"][1], selector(j)["speed_value"][3]); },
         "Selectcar speed_value/1 (0.95) ranks PlayerCarBlue above PlayerCarYellow (speed_value/3: 0.75), but "
         "PlayerCarBlue's top speed is 148.8 km/h and PlayerCarYellow's 165.6 km/h"},
        {"handling bar raised", "scenes/CarShop.json", [&](nlohmann::json& j) { selector(j)["handling_value"][2] = 0.99; },
         "Selectcar handling_value/2 (0.99) ranks PlayerCarGreen above PlayerCar (handling_value/0: 0.6), but "
         "PlayerCarGreen's turning circle at 50 km/h is 23.9 m and PlayerCar's 19.4 m"},
        {"the dearest car detuned", "templates/PlayerCarYellow.json",
         [&](nlohmann::json& j) { tuning(j, "max_speed", 40); }, "Selectcar speed_value/3 (0.95) ranks PlayerCarYellow above"},
        {"the best brakes weakened", "templates/PlayerCarGreen.json",
         [&](nlohmann::json& j) { tuning(j, "brake_force", 100); }, "Selectcar breaked_value/2 (0.9) ranks PlayerCarGreen above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const nlohmann::json original = read(c.file);
        nlohmann::json edited = original;
        c.edit(edited);
        write(c.file, edited);
        auto errors = problems("CarShop");
        EXPECT_TRUE(mentions(errors, c.expected)) << ::testing::PrintToString(errors);
        // The cases edit different files, so each is restored; otherwise an earlier edit would
        // still be raising errors in later cases and in the final check.
        write(c.file, original);
    }
    EXPECT_EQ(problems("CarShop"), std::vector<std::string>{}) << "each edit undone";
}

TEST_F(ShopRows, ACarWhoseGunsSitInAnotherOrderRefusesTheGunShop) {
    auto car = read("templates/PlayerCar.json");
    bool swapped = false;
    for (auto& c : car["object"]["components"])
        if (c["type"] == "purchaseguns") {
            // After the swap the rocket pod sits at index 0, where the shop lists the machine gun,
            // so a stored choice of 0 would mean a different gun on the car.
            std::swap(c["fields"]["guns"][0], c["fields"]["guns"][2]);
            swapped = true;
        }
    ASSERT_TRUE(swapped) << "the player car carries the gun display";
    write("templates/PlayerCar.json", car);
    auto errors = problems("GunShop");
    EXPECT_TRUE(mentions(errors, "GunSelection Cars/0 is \"MachineGun\" but purchaseguns on PlayerCar (spawned in Mode1) "
                                 "has \"RocketPod\" at guns/0"))
        << ::testing::PrintToString(errors);
    // Every variant extends the player car, so each one carries the same mistake.
    EXPECT_TRUE(mentions(errors, "purchaseguns on PlayerCarYellow (spawned in Mode1)"));
}

}  // namespace
