// Scene data that a turret or the player's car cannot work with is refused at load, naming the
// object and the field.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/json_scene_source.hpp"
#include "platform/assets.hpp"
#include "support/scratch_dir.hpp"

namespace {

// Small scenes are assembled from JSON text, written to a scratch directory beside a car template,
// and loaded through JsonSceneSource. A scene that meets the rules must yield a prepared result,
// and one that breaks them must yield null with a message naming the object and the field. The
// fragments hold a placeholder that replace() fills for each case, so a case differs from a
// working scene only in the fields under test. Fragments are object lists without the surrounding
// brackets, which the loop adds when it writes the scene file.
const char* const turret_parts = R"(
  { "id": "muzzle", "name": "Muzzle" },
  { "id": "turret", "name": "Turret", "components": [ { "type": "ShootController", "fields": {
      %FIELDS% } } ] })";

// The placeholder follows the last field with no comma before it, so each replacement brings its
// own leading comma and an empty one still leaves valid JSON. References starting with "#" point
// at ids in this scene, and "@Car" names the template written for every case.
const char* const level_parts = R"(
  { "id": "l0", "name": "L0", "active": false }, { "id": "s0", "name": "S0" },
  { "id": "panel", "name": "Panel", "active": false },
  { "id": "text", "name": "HealthText", "components": [ { "type": "Text" } ] },
  { "id": "bar", "name": "HealthBar", "components": [ { "type": "Image" } ] },
  { "id": "gc", "name": "Controller", "components": [ { "type": "GamePlayController", "fields": {
      "Levels": ["#l0"], "player_positions": ["#s0"], "player_cars": ["@Car"],
      "Companion_Ai": ["@Car", "@Car"], "level_complete": "#panel", "level_fail": "#panel",
      "Minimap": "#panel" %HEALTH% } } ] },
  { "id": "ads", "name": "AdLayer", "components": [ { "type": "admobads" }, { "type": "placementads" },
      { "type": "showads" } ] })";

// A free-driving scene whose spawner brings the player's car in.
const char* const free_drive_parts = R"(
  { "id": "text", "name": "HealthText", "components": [ { "type": "Text" } ] },
  { "id": "bar", "name": "HealthBar", "components": [ { "type": "Image" } ] },
  { "id": "gc", "name": "Controller", "components": [ { "type": "GamePlayController", "fields": {
      "play_mode": true %HEALTH% } } ] },
  { "name": "CarSpawn", "components": [ { "type": "SelectedCarSpawner", "fields": { "player_cars": ["@Car"] } } ] },
  { "id": "ads", "name": "AdLayer", "components": [ { "type": "admobads" }, { "type": "placementads" },
      { "type": "showads" } ] })";

// Works on a copy, so the shared fragments stay unchanged, and replaces the first occurrence only.
// The key must be in the text: if find() fails, std::string::replace throws out_of_range.
std::string replace(std::string text, const std::string& key, const std::string& value) {
    text.replace(text.find(key), key.size(), value);
    return text;
}

// One scene and its verdict. The problem text need only be part of the reported errors, so a case
// can quote just the words that matter.
struct CombatRuleCase {
    const char* name;
    std::string objects;
    const char* problem;  // "" when the scene loads
};

// Each rule is shown from both sides: a complete set of fields that loads, and variants that each
// lack something. The health rule is tried with a car listed by the controller and with one
// brought in by a spawner, as the controller has no car list in the free-driving scene.
TEST(CombatSceneRules, TurretsAndThePlayersHealthNeedTheirParts) {
    // The full set of fields a turret needs. The failing turret cases leave one out or empty it:
    // the metal sounds are an empty list and the wood sounds are missing altogether, and both must
    // give the same "needs at least one clip" message.
    const std::string good_turret = R"("bulletSpwanPoint": "#muzzle", "MatelHitSound": ["metal_hit"], "WoodHitSound": ["wood_hit"])";
    const CombatRuleCase cases[] = {
        {"complete turret", replace(turret_parts, "%FIELDS%", good_turret), ""},
        {"turret without muzzle", replace(turret_parts, "%FIELDS%", R"("MatelHitSound": ["metal_hit"], "WoodHitSound": ["wood_hit"])"),
         "object \"Turret\": ShootController: bulletSpwanPoint is not set"},
        {"turret without metal hit sounds",
         replace(turret_parts, "%FIELDS%", R"("bulletSpwanPoint": "#muzzle", "MatelHitSound": [], "WoodHitSound": ["wood_hit"])"),
         "object \"Turret\": ShootController: MatelHitSound needs at least one clip"},
        {"turret without wood hit sounds", replace(turret_parts, "%FIELDS%", R"("bulletSpwanPoint": "#muzzle", "MatelHitSound": ["metal_hit"])"),
         "object \"Turret\": ShootController: WoodHitSound needs at least one clip"},
        {"player car health shown", replace(level_parts, "%HEALTH%", R"(, "health_no": "#text:Text", "Health_bar": "#bar:Image")"), ""},
        {"player car health without text", replace(level_parts, "%HEALTH%", R"(, "Health_bar": "#bar:Image")"),
         "GamePlayController on \"Controller\" lacks health_no"},
        {"player car health without bar or text", replace(level_parts, "%HEALTH%", ""), "lacks health_no and Health_bar"},
        {"spawned free-driving car health shown", replace(free_drive_parts, "%HEALTH%", R"(, "health_no": "#text:Text", "Health_bar": "#bar:Image")"), ""},
        {"spawned free-driving car health without bar", replace(free_drive_parts, "%HEALTH%", R"(, "health_no": "#text:Text")"),
         "GamePlayController on \"Controller\" lacks Health_bar, which the player_obj DamageManager on \"Car/Hitbox\" of "
         "SelectedCarSpawner on \"CarSpawn\" player_cars/0 (Car) writes on every hit"},
    };
    // Clips come from the shipped sounds.
    eng::Assets::set_root(std::filesystem::path(TR_SOURCE_DIR) / "assets");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no scene or template from the case before can be
        // picked up.
        test_support::ScratchDir dir("tr-combat-rules");
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        test_support::write_file(dir / "scenes" / "Level.json", R"({ "scene": "Level", "objects": [)" + c.objects + "] }");
        // The receiver sits on a child with player_obj set, which is what makes the controller's
        // health text and bar necessary. It also explains the path "Car/Hitbox" in the longest
        // expected message.
        test_support::write_file(dir / "templates" / "Car.json", R"({ "template": "Car", "object": { "name": "Car", "tag": "player",
            "children": [ { "name": "Hitbox", "tag": "Player", "components": [
              { "type": "DamageManager", "fields": { "player_obj": true } } ] } ] } })");
        auto source = std::make_shared<eng::data::JsonSceneSource>(dir.path());
        std::vector<std::string> errors;
        auto prepared = source->prepare("Level", errors);
        std::string all;
        // Joined into one string so that the search below covers every error, and so that a
        // failing check prints them all.
        for (auto& e : errors) all += e + "\n";
        if (c.problem[0] == 0) {
            EXPECT_NE(prepared, nullptr) << all;
        } else {
            // Both halves matter: the scene has to be refused, and for the expected reason, since
            // a scene broken in some other way would also give null.
            EXPECT_EQ(prepared, nullptr);
            EXPECT_NE(all.find(c.problem), std::string::npos) << all;
        }
    }
}

}  // namespace
