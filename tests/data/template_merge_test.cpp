// Templates that extend others and scene objects that place a template with overrides.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/scene_fixture.hpp"
#include "engine/data/json_scene_source.hpp"
#include "platform/behaviour.hpp"
#include "platform/registration.hpp"

namespace {

// The probe has a number, a string and an object reference, so an override can set one field and
// the tests can see that the others keep the base's value. The defaults show up in expected trees:
// a probe appended with only a label of "new" prints as Probe(0,new), because nothing set its
// count.
class MergeProbe : public eng::Behaviour {
public:
    int count = 0;
    std::string label = "-";
    // Written in JSON as "#id". describe() does not print it, so only the reference test checks
    // it.
    eng::ObjectRef target;
};

// A second component type with a single value. The turret carries two of them, and their values
// (10 and 20) tell which one an override or removal hit.
class MergeMark : public eng::Component {
public:
    int value = 0;
};

}  // namespace

// The strings given here are the keys that the JSON below uses under "fields", so renaming one
// means changing the templates and scenes in the tests as well.
ENG_TYPE(MergeProbe, t.field("count", &MergeProbe::count).field("label", &MergeProbe::label).field("target", &MergeProbe::target););
ENG_TYPE(MergeMark, t.field("value", &MergeMark::value););

namespace {

using testdata::AssetsFolder;

// One line per object, children indented: the part of the built tree that merging decides.
void describe(const eng::GameObject& o, int depth, std::string& out) {
    out += std::string(depth * 2, ' ') + o.name();
    // Values at their default are left out of the line: the tag "Untagged", an active object,
    // position 0 and scale 1. A missing part therefore carries meaning: an override of position
    // [0, 0, 0] on a turret shows up as the loss of " at=1,2,3".
    if (o.tag() != "Untagged") out += " tag=" + o.tag();
    if (!o.active_self()) out += " off";
    // Local values are printed, so a child's line does not change when an override moves its
    // parent.
    auto p = o.transform().local_position();
    if (p != eng::vec3(0)) out += fmt::format(" at={},{},{}", p.x, p.y, p.z);
    auto s = o.transform().local_scale();
    if (s != eng::vec3(1)) out += fmt::format(" scale={},{},{}", s.x, s.y, s.z);
    // Components print in the order the object holds them, which makes that order part of every
    // expected string. Types other than the two above print nothing, and only a probe shows that
    // it is disabled.
    for (auto& c : o.components()) {
        if (auto* probe = dynamic_cast<const MergeProbe*>(c.get()))
            out += fmt::format(" Probe({},{}{})", probe->count, probe->label, probe->enabled() ? "" : ",disabled");
        else if (auto* mark = dynamic_cast<const MergeMark*>(c.get()))
            out += fmt::format(" Mark({})", mark->value);
    }
    out += "\n";
    // Children follow depth first in sibling order, so a child appended by a merge is expected
    // after those of the base, as Flag is after Sight.
    for (int i = 0; i < o.transform().child_count(); ++i) describe(o.transform().child(i).game_object(), depth + 1, out);
}

// Takes the objects as comma-separated JSON without the surrounding brackets. Their position in
// that list is the number in error paths such as /objects/0. The scene's name is the one load()
// asks for.
std::string scene_of(const std::string& objects) { return R"({"scene": "Level", "objects": [)" + objects + "]}"; }

// Filled by load() and kept by the caller, so the world is still alive when a test looks up
// objects in it. The source is given the world's address, and being declared after the world, this
// reference to it is released first.
struct Loaded {
    eng::World world;
    std::shared_ptr<eng::data::JsonSceneSource> source;
    std::vector<std::string> errors;
    bool ok = false;
    std::string tree;
};

// Prepares the scene and builds it only if that succeeded. On failure ok is false, the tree stays
// empty and the reasons are in errors. The tests write their template and scene files into the
// folder before calling this.
void load(const AssetsFolder& folder, Loaded& out) {
    out.source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
    out.source->set_world(&out.world);
    auto prepared = out.source->prepare("Level", out.errors);
    out.ok = prepared != nullptr;
    if (!prepared) return;
    {
        // The inner block ends the batch before the tree is described below.
        eng::World::CreationBatch batch(out.world);
        prepared->build(out.world);
    }
    // Only objects without a parent start a description. Children are reached through describe()'s
    // recursion and would otherwise be printed a second time as roots.
    for (auto& o : out.world.objects())
        if (!o->transform().parent()) describe(*o, 0, out.tree);
}

// A turret: a base with a probe and two marks, a barrel child and a sight child.
const char* turret = R"({"template": "Turret", "object": {"name": "Turret", "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]},
    "components": [{"type": "MergeProbe", "fields": {"count": 1, "label": "base"}},
                   {"type": "MergeMark", "fields": {"value": 10}}, {"type": "MergeMark", "fields": {"value": 20}}],
    "children": [{"name": "Barrel", "components": [{"type": "MergeMark", "fields": {"value": 5}}]},
                 {"name": "Sight", "active": false}]}})";

struct MergeCase {
    const char* label;
    // Empty when the turret alone is enough.
    std::string extra_template;  // a second template file, "Name|text"
    std::string objects;
    std::string tree;
};

// Each case compares the whole printed tree, so it checks that the override took effect and also
// that everything it did not mention kept the template's values.
TEST(TemplateMerge, OverridesMergeOntoThePlacedTemplate) {
    const std::string base_tree =
        "Turret at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n  Barrel Mark(5)\n  Sight off\n";
    // Later layers win key by key. In the Heavy case the count 3 comes from the scene, the label
    // from Heavy, and the position and both marks from Turret. In the Car case the barrel's mark
    // goes from 5 in Turret to 6 in Car to 7 in the scene. Without an index an entry means the
    // first component of its type, so removing a MergeMark drops 10 and leaves 20.
    const std::vector<MergeCase> cases = {
        {"placed as it is", "", R"({"instance": "@Turret"})", base_tree},
        {"scalar keys replace", "", R"({"instance": "@Turret", "name": "Left", "tag": "Enemy", "active": false})",
         "Left tag=Enemy off at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n  Barrel Mark(5)\n  Sight off\n"},
        {"transform keys replace one by one", "", R"({"instance": "@Turret", "transform": {"position": [7, 0, 0]}})",
         "Turret at=7,0,0 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n  Barrel Mark(5)\n  Sight off\n"},
        {"fields merge into the first component of the type", "",
         R"({"instance": "@Turret", "components": [{"type": "MergeProbe", "enabled": false, "fields": {"count": 9}},
                                                   {"type": "MergeMark", "fields": {"value": 11}}]})",
         "Turret at=1,2,3 scale=2,2,2 Probe(9,base,disabled) Mark(11) Mark(20)\n  Barrel Mark(5)\n  Sight off\n"},
        {"an index picks the k-th of the type", "",
         R"({"instance": "@Turret", "components": [{"type": "MergeMark", "index": 1, "fields": {"value": 21}}]})",
         "Turret at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(21)\n  Barrel Mark(5)\n  Sight off\n"},
        {"a component of a type the base lacks is appended", "",
         R"({"instance": "@Turret", "children": [{"name": "Sight", "components": [{"type": "MergeProbe", "fields": {"label": "new"}}]}]})",
         "Turret at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n  Barrel Mark(5)\n  Sight off Probe(0,new)\n"},
        {"components and children are removed", "",
         R"({"instance": "@Turret", "components": [{"type": "MergeMark", "remove": true}, {"type": "MergeProbe", "remove": true}],
             "children": [{"name": "Barrel", "remove": true}]})",
         "Turret at=1,2,3 scale=2,2,2 Mark(20)\n  Sight off\n"},
        {"a child merges by name, an unknown name is appended", "",
         R"({"instance": "@Turret", "children": [{"name": "Sight", "active": true, "transform": {"position": [0, 1, 0]}},
                                                 {"name": "Flag", "tag": "Finish"}]})",
         "Turret at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n  Barrel Mark(5)\n  Sight at=0,1,0\n  Flag tag=Finish\n"},
        {"a template extends another", R"(Heavy|{"template": "Heavy", "extends": "Turret",
            "object": {"name": "Heavy", "components": [{"type": "MergeProbe", "fields": {"label": "heavy"}}],
                       "children": [{"name": "Barrel", "components": [{"type": "MergeMark", "fields": {"value": 50}}]}]}})",
         R"({"instance": "@Heavy", "components": [{"type": "MergeProbe", "fields": {"count": 3}}]})",
         "Heavy at=1,2,3 scale=2,2,2 Probe(3,heavy) Mark(10) Mark(20)\n  Barrel Mark(50)\n  Sight off\n"},
        {"a child of a template places another template", R"(Pair|{"template": "Pair", "object": {"name": "Pair",
            "children": [{"instance": "@Turret", "name": "A"}, {"instance": "@Turret", "name": "B", "transform": {"position": [0, 0, 0]}}]}})",
         R"({"instance": "@Pair", "children": [{"name": "B", "tag": "Player"}]})",
         "Pair\n  A at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n    Barrel Mark(5)\n    Sight off\n"
         "  B tag=Player scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n    Barrel Mark(5)\n    Sight off\n"},
        // The enemy cars' way: a car places the turret as its gun and swaps the barrel by name; a
        // scene then reaches the same barrel through the car, and a name written a level too high
        // is a child of its own there.
        {"a nested child merges at every level through placed templates", R"(Car|{"template": "Car", "object": {"name": "Car",
            "children": [{"instance": "@Turret", "name": "Gun", "children": [{"name": "Barrel", "components": [{"type": "MergeMark", "fields": {"value": 6}}]}]}]}})",
         R"({"instance": "@Car", "children": [{"name": "Gun", "children": [{"name": "Barrel", "components": [{"type": "MergeMark", "fields": {"value": 7}}]},
                                                                          {"name": "Sight", "active": true}]},
                                              {"name": "Barrel", "tag": "Finish"}]})",
         "Car\n  Gun at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n    Barrel Mark(7)\n    Sight\n  Barrel tag=Finish\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder and world for each case keep one case's templates and objects out of the
        // next.
        AssetsFolder folder;
        folder.tmpl("Turret", turret);
        if (!c.extra_template.empty()) {
            // Splits at the first bar only, so the template text itself may contain more of them.
            auto bar = c.extra_template.find('|');
            folder.tmpl(c.extra_template.substr(0, bar), c.extra_template.substr(bar + 1));
        }
        folder.scene("Level", scene_of(c.objects));
        Loaded loaded;
        load(folder, loaded);
        // A failed load ends the whole test here with its errors printed, while a tree that
        // differs below lets the remaining cases run.
        ASSERT_TRUE(loaded.ok) << ::testing::PrintToString(loaded.errors);
        EXPECT_EQ(loaded.tree, c.tree);
    }
}

struct RefusedCase {
    const char* label;
    // Name and JSON text of files written in addition to the turret, which every case has.
    std::vector<std::pair<std::string, std::string>> templates;
    std::string objects;
    std::string message;  // one of the errors
};

// Each case must fail to load and report its message with the file and the JSON path where the
// mistake stands.
TEST(TemplateMerge, RefusesCyclesUnknownBasesAndBadMergeKeys) {
    const std::string level = "assets/scenes/Level.json: ";
    // The path names the place that closes the fault, not the scene that led there: with A
    // extending B and B extending A, the cycle is reported at B's "extends". Indexes count from 0,
    // so the turret's two marks are 0 and 1, and index 2 is refused.
    const std::vector<RefusedCase> cases = {
        {"unknown base", {{"Heavy", R"({"template": "Heavy", "extends": "Nope", "object": {}})"}}, R"({"instance": "@Heavy"})",
         "assets/templates/Heavy.json: /extends: unknown template \"Nope\" (there is no assets/templates/Nope.json)"},
        {"unknown placed template", {}, R"({"instance": "@Nope"})",
         level + "/objects/0/instance: unknown template \"Nope\" (there is no assets/templates/Nope.json)"},
        {"cycle of extends",
         {{"A", R"({"template": "A", "extends": "B"})"}, {"B", R"({"template": "B", "extends": "A"})"}},
         R"({"instance": "@A"})", "assets/templates/B.json: /extends: templates form a cycle: A -> B -> A"},
        {"template placing itself", {{"A", R"({"template": "A", "object": {"children": [{"instance": "@A"}]}})"}},
         R"({"instance": "@A"})", "assets/templates/A.json: /object/children/0/instance: templates form a cycle: A -> A"},
        {"instance is not a template name", {}, R"({"instance": "Turret"})",
         level + "/objects/0/instance: expected a template name such as \"@Turret\", got a string"},
        {"index past the components of the type", {},
         R"({"instance": "@Turret", "components": [{"type": "MergeMark", "index": 2, "fields": {}}]})",
         level + "/objects/0/components/0: there is no MergeMark number 2 to change"},
        {"negative index", {}, R"({"instance": "@Turret", "components": [{"type": "MergeMark", "index": -1}]})",
         level + "/objects/0/components/0/index: expected a whole number from 0, got an integer"},
        {"removing a child that is not there", {}, R"({"instance": "@Turret", "children": [{"name": "Gun", "remove": true}]})",
         level + "/objects/0/children/0: there is no child of that name to remove"},
        {"remove outside a merge", {}, R"({"name": "Plain", "children": [{"name": "x", "remove": true}]})",
         level + "/objects/0/children/0/remove: unknown key \"remove\""},
        {"index outside a merge", {}, R"({"components": [{"type": "MergeMark", "index": 0}]})",
         level + "/objects/0/components/0/index: unknown key \"index\""},
        {"bad field in an override", {}, R"({"instance": "@Turret", "components": [{"type": "MergeProbe", "fields": {"count": "x"}}]})",
         level + "/objects/0/components/0/fields/count: expected an integer, got a string"},
        {"unknown key in an override", {}, R"({"instance": "@Turret", "colour": 1})",
         level + "/objects/0/colour: unknown key \"colour\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AssetsFolder folder;
        folder.tmpl("Turret", turret);
        for (auto& [name, text] : c.templates) folder.tmpl(name, text);
        folder.scene("Level", scene_of(c.objects));
        Loaded loaded;
        load(folder, loaded);
        EXPECT_FALSE(loaded.ok);
        // The message must equal one whole entry, but other errors may stand beside it.
        EXPECT_THAT(loaded.errors, ::testing::Contains(c.message)) << ::testing::PrintToString(loaded.errors);
    }
}

TEST(TemplateMerge, ReferencesResolveWithinEachPlacement) {
    AssetsFolder folder;
    // Root and lamp point at each other by ids that exist only inside the template, and both
    // placements below repeat those ids.
    folder.tmpl("Post", R"({"template": "Post", "object": {"id": "root", "name": "Post",
        "components": [{"type": "MergeProbe", "fields": {"target": "#lamp"}}],
        "children": [{"id": "lamp", "name": "Lamp", "components": [{"type": "MergeProbe", "fields": {"target": "#root"}}]}]}})");
    // The last object takes the id "lamp" on purpose, the same as the template's child. The
    // override in Right replaces that lamp's "#root" with "#left", an id only the scene defines.
    folder.scene("Level", scene_of(R"(
        {"instance": "@Post", "id": "left", "name": "Left"},
        {"instance": "@Post", "id": "right", "name": "Right",
         "children": [{"name": "Lamp", "components": [{"type": "MergeProbe", "fields": {"target": "#left"}}]}]},
        {"id": "lamp", "name": "SceneLamp", "components": [{"type": "MergeProbe", "fields": {"target": "#right"}}]})"));
    Loaded loaded;
    load(folder, loaded);
    ASSERT_TRUE(loaded.ok) << ::testing::PrintToString(loaded.errors);
    // A path that finds nothing is recorded as a failure and yields null instead of being
    // dereferenced. Each path asked for below must lead to an object with a probe.
    auto target_of = [&](const char* path) {
        auto* o = loaded.world.find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->get_component<MergeProbe>()->target.get() : nullptr;
    };
    // "#lamp" was written in the template, so it means this placement's own child and not
    // SceneLamp.
    EXPECT_EQ(target_of("Left"), loaded.world.find_path("Left/Lamp"));
    EXPECT_EQ(target_of("Right"), loaded.world.find_path("Right/Lamp")) << "each placement sees its own children";
    // The placed root answers to "#root" from inside the template, although the scene gave it the
    // id "left".
    EXPECT_EQ(target_of("Left/Lamp"), loaded.world.find_path("Left"));
    EXPECT_EQ(target_of("Right/Lamp"), loaded.world.find_path("Left"))
        << "a value written in the scene resolves among the scene's ids";
    EXPECT_EQ(target_of("SceneLamp"), loaded.world.find_path("Right")) << "the template's ids do not clash with the scene's";
}

// Takes the template straight from the source and instantiates it, with no scene file, to show
// that the "extends" merge does not depend on a scene placing the template.
TEST(TemplateMerge, ExtendedTemplateSpawnsItsMergedTree) {
    AssetsFolder folder;
    folder.tmpl("Turret", turret);
    // Changes only the name and removes one child, so everything else in the expected tree has to
    // come from Turret.
    folder.tmpl("Light", R"({"template": "Light", "extends": "Turret",
        "object": {"name": "Light", "children": [{"name": "Sight", "remove": true}]}})");
    std::vector<std::string> errors;
    auto source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
    auto light = source->find_template("Light", errors);
    ASSERT_TRUE(light) << ::testing::PrintToString(errors);
    eng::World world;
    eng::ObjectRef made = world.instantiate(*light);
    std::string tree;
    describe(*made, 0, tree);
    EXPECT_EQ(tree, "Light at=1,2,3 scale=2,2,2 Probe(1,base) Mark(10) Mark(20)\n  Barrel Mark(5)\n");
}

}  // namespace
