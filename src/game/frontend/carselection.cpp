/*
 * Shows one garage car at a time, sells it for gems, lets an owned one be equipped and saves the
 * sound and control settings. At start the owned flags are copied from the store into car1 to
 * car6, and the gem balance is held in Gemsvalue. Selecting a car sets showcarvalue, which buying
 * and equipping then act on. A purchase is written to the store first and reaches the fields and
 * the screen only once it is saved. The scene rule checks the list sizes and child objects that
 * the methods use unchecked.
 */
#include "game/frontend/carselection.hpp"

#include <string>

#include "game/frontend/purchase_notice.hpp"
#include "game/state/prefs_keys.hpp"
#include "game/state/saved_sum.hpp"
#include "game/state/stored_index.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/settings.hpp"
#include "platform/shell.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace {
void rule_garage(const carselection& g, eng::Validation& v) {
    auto count = [&](std::size_t n, const char* what) {
        // The count must be exact, because start and flag_of work with six cars whatever the lists
        // hold.
        if (n != carselection::car_count)
            v.fail(std::string(what) + " needs one entry per garage car (" + std::to_string(carselection::car_count) +
                   "), has " + std::to_string(n));
    };
    count(g.Cars.size(), "Cars");
    count(g.CarPrices.size(), "CarPrices");
    count(g.carunlocklockbutton.size(), "carunlocklockbutton");
    for (std::size_t i = 0; i < g.Cars.size(); ++i)
        if (!g.Cars[i]) v.fail("Cars/" + std::to_string(i) + " is not set");
    for (std::size_t i = 0; i < g.CarPrices.size(); ++i)
        if (g.CarPrices[i] < 0) v.fail("CarPrices/" + std::to_string(i) + " is negative: a purchase would add gems");
    for (std::size_t i = 0; i < g.carunlocklockbutton.size(); ++i) {
        const auto& lock = g.carunlocklockbutton[i];
        // marker fetches these children by position, so swapping them in the scene would show
        // owned cars as locked.
        if (!lock || lock->transform().child_count() < 2)
            v.fail("carunlocklockbutton/" + std::to_string(i) + " needs the locked marker as child 0 and the unlocked one as child 1");
    }
    if (g.carepuipandbuybutton.size() != 2 || !g.carepuipandbuybutton[0] || !g.carepuipandbuybutton[1]) {
        v.fail("carepuipandbuybutton needs exactly the buy button and the equip button");
    } else {
        const eng::Transform& equip = g.carepuipandbuybutton[carselection::equip_button]->transform();
        if (equip.child_count() < 1 || !equip.child(0).game_object().get_component<eng::Text>())
            v.fail("the equip button needs its caption Text as child 0");
    }
    if (!g.gemstext) v.fail("gemstext is not set");
    if (!g.loading) v.fail("loading overlay is not set");
    if (!g.musicsource) v.fail("musicsource is not set");
}
}  // namespace

ENG_TYPE(carselection,
         t.state("animvalue", &carselection::animvalue);
         t.field("carunlocked", &carselection::carunlocked);
         t.field("notenoughgems", &carselection::notenoughgems);
         t.field("buttonsound", &carselection::buttonsound);
         t.field("carequipedsound", &carselection::carequipedsound);
         t.field("musicsource", &carselection::musicsource);
         t.field("Cars", &carselection::Cars);
         t.field("CarPrices", &carselection::CarPrices);
         t.field("gemstext", &carselection::gemstext);
         t.state("Gemsvalue", &carselection::Gemsvalue);
         t.state("showcarvalue", &carselection::showcarvalue);
         t.field("loading", &carselection::loading);
         t.field("carepuipandbuybutton", &carselection::carepuipandbuybutton);
         t.field("carunlocklockbutton", &carselection::carunlocklockbutton);
         t.field("save_notice", &carselection::save_notice);
         t.state("musicvalue", &carselection::musicvalue);
         t.state("controlvalue", &carselection::controlvalue);
         t.state("equipvalue", &carselection::equipvalue);
         t.state("car1", &carselection::car1);
         t.state("car2", &carselection::car2);
         t.state("car3", &carselection::car3);
         t.state("car4", &carselection::car4);
         t.state("car5", &carselection::car5);
         t.state("car6", &carselection::car6);
         t.op("OnEquipCar", &carselection::OnEquipCar);
         t.op("OnBuyClick", &carselection::OnBuyClick);
         t.op("onselectcar", &carselection::onselectcar);
         t.op("onbackclick", &carselection::onbackclick);
         t.op("openmainmenu", &carselection::openmainmenu);
         t.op("OnChangemusic", &carselection::OnChangemusic);
         t.op("OnChangeControl", &carselection::OnChangeControl);
         t.op("Savesetting", &carselection::Savesetting);
         t.op("Onwatchvideogemsclick", &carselection::Onwatchvideogemsclick);
         t.op("OnMoreapps", &carselection::OnMoreapps);
         t.op("Onrateus", &carselection::Onrateus);
         t.op("Onprivacypolicydialogclick", &carselection::Onprivacypolicydialogclick);
         t.rule(rule_garage);)

int* carselection::flag_of(int car) {
    // The order must follow keys::garage_car, since one index serves both; car has to be 0 to 5,
    // as it is not checked here.
    int* flags[] = {&car1, &car2, &car3, &car4, &car5, &car6};
    return flags[car];
}

eng::GameObject& carselection::marker(int car, int which) const {
    return carunlocklockbutton[static_cast<std::size_t>(car)]->transform().child(which).game_object();
}

void carselection::set_equip_caption(const char* caption) {
    eng::Transform& equip = carepuipandbuybutton[equip_button]->transform();
    if (auto* text = equip.child(0).game_object().get_component<eng::Text>()) text->text = caption;
}

void carselection::show_buy_button(bool buy) {
    carepuipandbuybutton[buy_button]->set_active(buy);
    carepuipandbuybutton[equip_button]->set_active(!buy);
}

// An unset clip or source only costs the sound; the action itself goes on.
void carselection::play(const eng::ClipRef& clip) {
    if (musicsource && clip) musicsource->play_one_shot(clip);
}

void carselection::show_gems() { gemstext->text = std::to_string(Gemsvalue); }

// The saved 20 is answered here, before saved_choice, because it lies outside the car range 0 to
// 5. The callers differ in the value they pass for missing: start gives none_equipped, onselectcar
// gives 0.
int carselection::read_equipped(int missing) {
    auto& store = world().store();
    // Only the equip button writes a car, always one on show; 20 is the garage's own "none".
    // Anything else came from outside and counts as none: read as a car, it would label a car
    // never equipped "Already Equiped".
    if (store.has_key(keys::carsselect) && store.get_int(keys::carsselect, 0) == none_equipped) return none_equipped;
    return saved_choice(store, keys::carsselect, car_count, missing, none_equipped);
}

void carselection::start() {
    equipvalue = read_equipped(none_equipped);
    Gemsvalue = opening_gems;
    world().store().set_int(keys::gemsvalue, Gemsvalue);
    show_gems();
    auto& store = world().store();
    for (int car = 0; car < car_count; ++car) {
        *flag_of(car) = store.get_int(keys::garage_car[car], 0);
        // Only owned cars have their markers switched; the rest keep the state the scene gave
        // them.
        if (*flag_of(car) == 1) {
            marker(car, locked_marker).set_active(false);
            marker(car, unlocked_marker).set_active(true);
        }
    }
    // Must follow the loop, which may just have hidden the locked marker of car 0, the car that
    // showcarvalue starts at.
    show_buy_button(marker(0, locked_marker).active_in_hierarchy());
    if (equipvalue == 0) set_equip_caption("Already Equiped");
}

void carselection::onselectcar(int carvalue) {
    play(buttonsound);
    // The button's number may lie outside the row; it indexes two lists below, so it is brought
    // into range first.
    carvalue = clamp_stored_index(carvalue, car_count, "garage car");
    // Read again on each selection, because OnEquipCar saves the choice without updating
    // equipvalue.
    equipvalue = read_equipped(0);
    // The old car is hidden before the new one is shown, so selecting the car already on show
    // leaves it visible; the reverse order would hide it.
    carunlocklockbutton[static_cast<std::size_t>(showcarvalue)]->set_active(false);
    Cars[static_cast<std::size_t>(showcarvalue)]->set_active(false);
    showcarvalue = carvalue;
    show_notice("");
    set_equip_caption(carvalue == equipvalue ? "Already Equiped" : "Equip This Car");
    carunlocklockbutton[static_cast<std::size_t>(carvalue)]->set_active(true);
    Cars[static_cast<std::size_t>(carvalue)]->set_active(true);
    // active_self reads the marker's own switch, which start and OnBuyClick set, so a hidden
    // parent cannot make a locked car look owned.
    show_buy_button(marker(carvalue, locked_marker).active_self());
}

void carselection::OnBuyClick() {
    auto& store = world().store();
    const int car = showcarvalue;
    // Ownership is judged by the store, not by car1 to car6, which are copies.
    const std::string_view key = keys::garage_car[car];
    // The buy button hides for owned cars, but a binding or a script can still reach this.
    if (store.get_int(key) == 1) {
        eng::Log::info("garage car " + std::to_string(car) + " is already owned; nothing to buy");
        return;
    }
    const int price = CarPrices[static_cast<std::size_t>(car)];
    if (Gemsvalue < 0 || Gemsvalue < price) {
        eng::Log::info("not enough gems: car " + std::to_string(car) + " costs " + std::to_string(price));
        play(notenoughgems);
        return;
    }
    // Worked out from Gemsvalue but kept in a local until the commit succeeds: 10000 gems less
    // 2500 writes 7500, and a failed save leaves Gemsvalue at 10000.
    const int balance = saved_sum(Gemsvalue, -price);
    // Gems and the car flag land together or not at all, whatever stops the game between them.
    eng::StoreGroup purchase(store);
    store.set_int(keys::gemsvalue, balance);
    store.set_int(key, 1);
    if (!purchase.commit()) {
        eng::Log::error("garage car " + std::to_string(car) + " not bought: the purchase could not be saved");
        // The Buy button stays, so the player may try again, but never without a word.
        show_notice(unsaved_purchase_notice);
        return;
    }
    show_notice("");
    play(carunlocked);
    Gemsvalue = balance;
    *flag_of(car) = 1;
    show_gems();
    show_buy_button(false);
    marker(car, locked_marker).set_active(false);
    marker(car, unlocked_marker).set_active(true);
}

// save_notice is not covered by the scene rule, so it may be unset and the message is then
// dropped.
void carselection::show_notice(const char* notice) {
    if (save_notice) save_notice->text = notice;
}

void carselection::OnEquipCar() {
    // The equip button shows for unlocked cars only, but a binding or a script can still reach this.
    if (world().store().get_int(keys::garage_car[showcarvalue]) != 1) {
        eng::Log::info("garage car " + std::to_string(showcarvalue) + " is locked; nothing to equip");
        return;
    }
    play(carequipedsound);
    // An earlier equipped car needs no clearing, as one key holds the single choice.
    world().store().set_int(keys::carsselect, showcarvalue);
    set_equip_caption("Already Equiped");
}

void carselection::Onwatchvideogemsclick() {
    // From 10000 gems this writes 10100. A single key changes, so the result of set_int is enough
    // and no StoreGroup is needed.
    const int balance = saved_sum(Gemsvalue, video_gems);
    if (!world().store().set_int(keys::gemsvalue, balance)) {
        eng::Log::error("garage: the " + std::to_string(video_gems) + " video gems could not be saved; none added");
        // Gems the store did not take are neither shown nor spent.
        show_notice(unsaved_purchase_notice);
        return;
    }
    show_notice("");
    Gemsvalue = balance;
    show_gems();
}

// Held in the field only; nothing is saved or heard until Savesetting runs.
void carselection::OnChangemusic(int n) { musicvalue = n; }

void carselection::OnChangeControl(int n) {
    controlvalue = n;
    eng::Log::info(std::to_string(n));
}

void carselection::Savesetting() {
    // The click uses an AudioSource on this object itself, not musicsource, which may be muted
    // below.
    if (auto* own = game_object().get_component<eng::AudioSource>(); own && buttonsound) own->play_one_shot(buttonsound);
    auto& store = world().store();
    store.set_int(keys::musicvalue, musicvalue);
    store.set_int(keys::controlvalue, controlvalue);
    // Only 1 mutes; 0 and every other value clear the mute flag.
    if (musicsource) musicsource->mute = musicvalue == 1;
}

// The overlay goes up at once and the scene change follows 1.5 s later. openmainmenu is called by
// name, so the string must match the registered operation.
void carselection::onbackclick() {
    loading->set_active(true);
    invoke("openmainmenu", back_delay);
}

void carselection::openmainmenu() { world().load_scene("MainMenu"); }

// The key is looked up in the settings; without an address for it the button does nothing.
void carselection::open_setting_address(const char* setting_key) {
    std::string address = eng::settings().get(setting_key);
    if (!address.empty()) eng::shell::open_url(world(), address);
}

void carselection::OnMoreapps() { open_setting_address("developer_page_url"); }
void carselection::Onrateus() { open_setting_address("store_page_url"); }
void carselection::Onprivacypolicydialogclick() { open_setting_address("privacy_policy_url"); }
