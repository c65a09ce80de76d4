/*
 * Checks that scene, template and build list JSON either turns into live objects or is refused
 * with exact messages. A test component, a component with rules and a small asset kind are
 * registered first, so that the JSON in the tests can name them. Some tests only prepare a scene
 * and collect its errors, others load it through a world and look at the objects built. Two more
 * keep one source through a row of edits, to see that it neither serves a stale copy nor reads an
 * unchanged scene again. Files must be in place before the prepare or load that reads them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "data/scene_fixture.hpp"
#include "engine/data/json_scene_source.hpp"
#include "platform/assets.hpp"
#include "platform/file_source.hpp"
#include "platform/behaviour.hpp"
#include "platform/log.hpp"
#include "platform/registration.hpp"
#include "platform/validation.hpp"

namespace {

// A sound-like asset that scene files name; its loader knows two names.
struct LoaderClip {
    std::string name;
};
struct ClipRef {
    std::shared_ptr<const LoaderClip> clip;
};

}  // namespace

namespace eng {
// Teaches the field system to read and write a ClipRef. The specialisation stands in eng, where
// the template lives, and ahead of the ENG_TYPE that registers the clip field, since it must be
// declared before its first use.
template <>
struct FieldCodec<ClipRef> {
    static std::string kind() { return "clip"; }
    static json dump(const ClipRef& c) { return c.clip ? json(c.clip->name) : json(nullptr); }
    // An empty string means success; otherwise the result is the message. It carries no file or
    // place: for whistle this gives unknown asset "whistle", and the error the tests expect has
    // the path to the field in front. When the load fails, c is left as it was.
    static std::string load(ClipRef& c, const json& j, LoadContext& ctx) {
        if (!j.is_string()) return detail::expected("a clip name", j);
        auto asset = ctx.asset("loader_clip", j.get<std::string>());
        if (!asset) return "unknown asset \"" + j.get<std::string>() + "\"";
        // The asset comes back without its type. The cast holds only because the loader registered
        // for loader_clip makes nothing but LoaderClip objects.
        c.clip = std::static_pointer_cast<const LoaderClip>(asset);
        return {};
    }
};
}  // namespace eng

namespace {

// Has members of the kinds of value the tests put in scene files: number, text, object, list,
// template, asset and component. The starting values are ones no scene here writes, so a field
// left out can be told from a loaded one.
class LoaderProbe : public eng::Behaviour {
public:
    int count = 3;
    float range = 10;
    std::string label = "unset";
    eng::ObjectRef target;
    std::vector<eng::ObjectRef> points;
    eng::TemplateRef spawn;
    ClipRef clip;
    eng::Ref<LoaderProbe> partner;
    int hits = 0;
    std::string target_name_when_created;

    // Keeps what target named at the moment of creation. A reference wired later would leave the
    // fallback text here, even though target itself looks right afterwards.
    void on_created() override { target_name_when_created = target ? target->name() : "<none>"; }
    void Hit(int n) { hits += n; }
};

// Needs a child at index 1 and a LoaderProbe beside it.
class LoaderNeedy : public eng::Component {
public:
    int needed_points = 0;
};

}  // namespace

// The strings are the names used in scene files and in error messages, so changing one changes the
// format. A field may be set by scene data; hits is registered as state, so a scene that sets it
// is refused while a dump still lists it.
ENG_TYPE(LoaderProbe, t.field("count", &LoaderProbe::count)
                          .field("range", &LoaderProbe::range)
                          .field("label", &LoaderProbe::label)
                          .field("target", &LoaderProbe::target)
                          .field("points", &LoaderProbe::points)
                          .field("spawn", &LoaderProbe::spawn)
                          .field("clip", &LoaderProbe::clip)
                          .field("partner", &LoaderProbe::partner)
                          .state("hits", &LoaderProbe::hits)
                          .op("Hit", &LoaderProbe::Hit););

ENG_TYPE(LoaderNeedy, t.field("needed_points", &LoaderNeedy::needed_points)
                          .rule([](const LoaderNeedy& n, eng::Validation& v) {
                              if (n.transform().child_count() < 2) v.fail("needs a child at index 1");
                              if (!n.game_object().get_component<LoaderProbe>()) v.fail("needs a LoaderProbe");
                          })
                          .rule([](const LoaderNeedy& n, eng::Validation& v) {
                              auto* p = n.game_object().get_component<LoaderProbe>();
                              // Without a probe this rule stays silent, as the first one has
                              // reported that already. The cast keeps the comparison signed: 0
                              // points against a needed_points of 2 fails, and the default of 0 is
                              // met by any list.
                              if (p && static_cast<int>(p->points.size()) < n.needed_points)
                                  v.fail("points must hold at least needed_points entries");
                          }););

namespace {

using testdata::AssetsFolder;
using ::testing::HasSubstr;

// Registers the asset kind while the program's globals are set up, before a test asks for a clip.
// The string is there only to give the initialiser something to return.
const std::string loader_clip_registered = [] {
    eng::Assets::register_kind("loader_clip", [](const std::filesystem::path&, std::string_view name, std::string& err)
                                                  -> std::shared_ptr<const void> {
        if (name == "engine" || name == "horn") return std::make_shared<LoaderClip>(LoaderClip{std::string(name)});
        // Plays an asset file that exists but does not load. Its message names that file, and the
        // tests expect it once, ahead of a message for each field that uses the clip. For an
        // unknown name they expect the field's message alone.
        if (name == "cracked") {
            err = "assets/clips/cracked.json: /rate: expected a number, got a string";
            return nullptr;
        }
        err = "no clip named \"" + std::string(name) + "\"";
        return nullptr;
    });
    return std::string("loader_clip");
}();

// Pastes the object text in as it is, with no escaping, so several objects need their own commas
// and an empty string gives an empty list: {"scene": "Bad", "objects": []}.
std::string scene_with(const std::string& name, const std::string& objects) {
    return R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}";
}

// fields is the inside of a JSON object, such as "count": 7, and may be empty. extra goes straight
// after the name, so it has to begin with a comma. The id is always p and ids must not repeat, so
// a scene can hold one of these; a second probe is written out by hand.
std::string probe_object(const std::string& fields, const std::string& extra = "") {
    return R"({"id": "p", "name": "Probe")" + extra + R"(, "components": [{"type": "LoaderProbe", "fields": {)" +
           fields + "}}]}";
}

// Uses a new source for each call, so nothing read earlier can affect the result. prepared tells
// whether a scene came back, since a null result is how prepare refuses.
std::vector<std::string> prepare_errors(AssetsFolder& folder, const std::string& scene, bool& prepared) {
    auto source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
    std::vector<std::string> errors;
    prepared = source->prepare(scene, errors) != nullptr;
    return errors;
}

struct MalformedCase {
    const char* label;
    std::string text;
    std::vector<std::string> messages;  // each must be one of the errors, in this order
};

// Writes each text as Bad.json and compares the whole list of errors, so an extra follow-on
// message fails the case as much as a missing one. After the file's name comes the place in it:
// /objects/0/components/0/fields/range is the range field of the first component of the first
// object.
TEST(SceneLoader, RefusesMalformedScenesWithOneMessagePerProblem) {
    const std::string f = "assets/scenes/Bad.json: ";
    // The order of the messages is part of the table. In the last case the second object's active
    // comes ahead of the first object's fields, and count ahead of range although the file writes
    // range first.
    const std::vector<MalformedCase> cases = {
        {"broken JSON", R"({"scene": "Bad", "objects": [)", {f + "parse error at line 1, column 30"}},
        {"not an object", "[1, 2]", {f + "/: expected an object, got an array"}},
        {"scene named otherwise", scene_with("Other", ""), {f + "/scene: the file names \"Other\" but is loaded as \"Bad\""}},
        {"unknown top-level key", R"({"scene": "Bad", "objects": [], "extra": 1})", {f + "/extra: unknown key \"extra\""}},
        {"unknown component type", scene_with("Bad", R"({"components": [{"type": "Nope"}]})"),
         {f + "/objects/0/components/0/type: unknown component type \"Nope\""}},
        {"component without type", scene_with("Bad", R"({"components": [{"fields": {}}]})"),
         {f + "/objects/0/components/0: a component needs a \"type\""}},
        {"unknown field", scene_with("Bad", probe_object(R"("rang": 4)")),
         {f + "/objects/0/components/0/fields/rang: LoaderProbe has no field \"rang\""}},
        {"wrong kind", scene_with("Bad", probe_object(R"("range": "far")")),
         {f + "/objects/0/components/0/fields/range: expected a number, got a string"}},
        {"float for an integer", scene_with("Bad", probe_object(R"("count": 2.5)")),
         {f + "/objects/0/components/0/fields/count: expected an integer, got a number"}},
        {"state is not scene data", scene_with("Bad", probe_object(R"("hits": 2)")),
         {f + "/objects/0/components/0/fields/hits: \"hits\" of LoaderProbe is set by the code, not by scene data"}},
        {"missing id", scene_with("Bad", probe_object(R"("target": "#ghost")")),
         {f + "/objects/0/components/0/fields/target: no object with id \"ghost\""}},
        {"bad element of an array", scene_with("Bad", probe_object(R"("points": ["#p", 5])")),
         {f + "/objects/0/components/0/fields/points/1: expected an object reference \"#id\", got an integer"}},
        {"component of the wrong type", scene_with("Bad", probe_object(R"("partner": "#p:LoaderNeedy")")),
         {f + "/objects/0/components/0/fields/partner: object \"p\" has no LoaderNeedy component"}},
        {"duplicate id", scene_with("Bad", R"({"id": "a"}, {"id": "a"})"), {f + "/objects/1/id: duplicate id \"a\""}},
        {"unknown template", scene_with("Bad", probe_object(R"("spawn": "@nothing")")),
         {"assets/templates/nothing.json: cannot be read",
          f + "/objects/0/components/0/fields/spawn: no template named \"nothing\""}},
        {"unknown asset", scene_with("Bad", probe_object(R"("clip": "whistle")")),
         {f + "/objects/0/components/0/fields/clip: unknown asset \"whistle\""}},
        {"broken asset file names itself",
         scene_with("Bad", probe_object(R"("clip": "cracked")") +
                               R"(, {"id": "q", "components": [{"type": "LoaderProbe", "fields": {"clip": "cracked"}}]})"),
         {"assets/clips/cracked.json: /rate: expected a number, got a string",
          f + "/objects/0/components/0/fields/clip: unknown asset \"cracked\"",
          f + "/objects/1/components/0/fields/clip: unknown asset \"cracked\""}},
        {"bad transform", scene_with("Bad", R"({"transform": {"position": [1, 2]}})"),
         {f + "/objects/0/transform/position: expected an array of 3 numbers, got an array"}},
        {"unknown object key", scene_with("Bad", R"({"nmae": "x"})"), {f + "/objects/0/nmae: unknown key \"nmae\""}},
        {"number past the double range", scene_with("Bad", R"({"transform": {"position": [1, 1e400, 0]}})"),
         {f + "/objects/0/transform/position/1: number out of range: 1e400"}},
        {"key given twice", "{\"scene\": \"Bad\", \"objects\": [{\"name\": \"a\",\n \"name\": \"b\"}]}",
         {f + "/objects/0/name: duplicate key \"name\" (line 1, and again at line 2)"}},
        {"error deep in the tree", scene_with("Bad", R"({"children": [{}, {"components": [{"type": "LoaderProbe", "fields": {"count": true}}]}]})"),
         {f + "/objects/0/children/1/components/0/fields/count: expected an integer, got a boolean"}},
        {"every problem of the file",
         scene_with("Bad", probe_object(R"("range": "far", "count": "many")") + R"(, {"active": 1})"),
         {f + "/objects/1/active: expected a boolean, got an integer",
          f + "/objects/0/components/0/fields/count: expected an integer, got a string",
          f + "/objects/0/components/0/fields/range: expected a number, got a string"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AssetsFolder folder;
        folder.scene("Bad", c.text);
        bool prepared = true;
        auto errors = prepare_errors(folder, "Bad", prepared);
        EXPECT_FALSE(prepared);
        // The loop below indexes errors by the expected count, so a different size has to end the
        // test here.
        ASSERT_EQ(errors.size(), c.messages.size()) << ::testing::PrintToString(errors);
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            // The parser adds words of its own to this message, so only the expected part is
            // looked for. The text is 29 characters long, which puts the error at column 30, where
            // the input ends too soon.
            if (c.label == std::string("broken JSON"))
                EXPECT_THAT(errors[i], HasSubstr(c.messages[i]));
            else
                EXPECT_EQ(errors[i], c.messages[i]);
        }
    }
}

// A label nested 100000 deep must end in one message instead of a recursion of that depth. The
// path grows by /0 with each level, so only its start and the closing words are compared. The
// second half shows that a number too large for a double in a template reaches the errors of the
// scene that names the template.
TEST(SceneLoader, DeepValuesAndOutOfRangeNumbersAreRefusedInScenesAndTemplates) {
    AssetsFolder folder;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    folder.scene("Deep", scene_with("Deep", probe_object(R"("label": )" + deep)));
    folder.tmpl("Huge", R"({"template": "Huge", "object": {"components": [{"type": "LoaderProbe", "fields": {"range": -1e400}}]}})");
    folder.scene("UsesHuge", scene_with("UsesHuge", probe_object(R"("spawn": "@Huge")")));
    bool prepared = true;
    auto errors = prepare_errors(folder, "Deep", prepared);
    EXPECT_FALSE(prepared);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("assets/scenes/Deep.json: /objects/0/components/0/fields/label/0/0/0"));
    EXPECT_THAT(errors[0], ::testing::EndsWith("nested deeper than 64 levels"));
    errors = prepare_errors(folder, "UsesHuge", prepared);
    EXPECT_FALSE(prepared);
    EXPECT_THAT(errors, ::testing::Contains("assets/templates/Huge.json: /object/components/0/fields/range: number out of range: -1e400"));
}

// A name that would lead out of the scenes folder is refused for what it is: the message speaks of
// the name, not of a file that cannot be read.
TEST(SceneLoader, MissingSceneFileAndBadNamesAreRefused) {
    AssetsFolder folder;
    bool prepared = true;
    auto errors = prepare_errors(folder, "Nowhere", prepared);
    EXPECT_FALSE(prepared);
    EXPECT_THAT(errors, ::testing::ElementsAre("assets/scenes/Nowhere.json: cannot be read"));
    errors = prepare_errors(folder, "../escape", prepared);
    EXPECT_FALSE(prepared);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("not a usable scene name"));
}

// Joins a folder of files, a source that reads it and a world that loads from the source. Tests
// that load a scene write its file first, then set the build list, then call load.
class SceneWorld : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
        world.set_scene_source(source);
        source->set_world(&world);
    }
    void load(const std::string& name) {
        world.load_scene(name);
        world.step(1.0 / 60);
    }
    AssetsFolder folder;
    eng::World world;
    std::shared_ptr<eng::data::JsonSceneSource> source;
};

// One scene covers the ways to refer: #later names an object written further down, #p the object
// itself, and #p:LoaderProbe a component on it. The second object's component sets no fields, so
// it shows the defaults.
TEST_F(SceneWorld, BuildsObjectsWithFieldsReferencesAndDefaults) {
    folder.scene("Level", scene_with("Level", R"(
        {"id": "p", "name": "Probe", "tag": "Enemy",
         "transform": {"position": [1, 2, 3], "rotation_euler": [0, 90, 0], "scale": [2, 2, 2]},
         "components": [{"type": "LoaderProbe", "fields": {"range": 2.5, "target": "#later",
                         "points": ["#later", "#p"], "clip": "horn", "partner": "#p:LoaderProbe"}}],
         "children": [{"id": "kid", "name": "Kid", "active": false}]},
        {"id": "later", "name": "Later", "components": [{"type": "LoaderProbe", "enabled": false}]})"));
    world.set_build_list({"Level"});
    load("Level");
    ASSERT_EQ(world.scene_name(), "Level");

    eng::GameObject* probe = world.find_path("Probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->tag(), "Enemy");
    EXPECT_NEAR(probe->transform().position().y, 2, 1e-5);
    EXPECT_NEAR(probe->transform().forward().x, 1, 1e-5);
    EXPECT_NEAR(probe->transform().local_scale().z, 2, 1e-5);
    auto* p = probe->get_component<LoaderProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->range, 2.5f);
    EXPECT_EQ(p->count, 3) << "a field the file leaves out keeps the constructor's value";
    EXPECT_EQ(p->label, "unset");
    EXPECT_EQ(p->target.get(), world.find_path("Later")) << "references may point forward in the file";
    EXPECT_EQ(p->target_name_when_created, "Later") << "fields are wired before any created callback";
    ASSERT_EQ(p->points.size(), 2u);
    EXPECT_EQ(p->points[1].get(), probe);
    EXPECT_EQ(p->partner.get(), p);
    ASSERT_TRUE(p->clip.clip);
    EXPECT_EQ(p->clip.clip->name, "horn");

    eng::GameObject* kid = world.find_path("Probe/Kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_FALSE(kid->active_self());
    EXPECT_FALSE(world.find_path("Later")->get_component<LoaderProbe>()->enabled());
    // The component is disabled, yet it has had its created callback: without that this string
    // would still be empty.
    EXPECT_EQ(world.find_path("Later")->get_component<LoaderProbe>()->target_name_when_created, "<none>");
}

// A single bad field costs the whole new scene and nothing of the old one: Keeper is still found,
// and no Probe was built from the part of the file that was in order.
TEST_F(SceneWorld, RefusedSceneLeavesTheCurrentOneAndLogsEveryProblem) {
    folder.scene("Good", scene_with("Good", R"({"name": "Keeper"})"));
    folder.scene("Bad", scene_with("Bad", probe_object(R"("range": "far")")));
    world.set_build_list({"Good", "Bad"});
    load("Good");
    eng::LogCapture log;
    load("Bad");
    EXPECT_EQ(world.scene_name(), "Good");
    EXPECT_NE(world.find_path("Keeper"), nullptr);
    EXPECT_EQ(world.find_path("Probe"), nullptr);
    EXPECT_TRUE(log.contains("scene \"Bad\" was not loaded"));
    EXPECT_TRUE(log.contains("assets/scenes/Bad.json: /objects/0/components/0/fields/range: expected a number, got a string"));
}

// Builds the template twice. If #inner were looked up once for the template itself, both probes
// would point at the same child; the second instance must point at its own child 0. The count of 7
// and the position x = 5 show that fields and placement reach the instance too.
TEST_F(SceneWorld, TemplatesBuildAFreshTreeWithTheirOwnReferences) {
    folder.tmpl("Pair", R"({"template": "Pair", "object": {"id": "root", "name": "Pair",
        "components": [{"type": "LoaderProbe", "fields": {"target": "#inner", "count": 7}}],
        "children": [{"id": "inner", "name": "Inner"}]}})");
    folder.scene("Level", scene_with("Level", probe_object(R"("spawn": "@Pair")")));
    world.set_build_list({"Level"});
    load("Level");
    auto* p = world.find_path("Probe")->get_component<LoaderProbe>();
    ASSERT_TRUE(p->spawn);
    EXPECT_EQ(p->spawn->name(), "Pair");

    eng::ObjectRef first = world.instantiate(*p->spawn);
    eng::ObjectRef second = world.instantiate(*p->spawn, {5, 0, 0}, eng::math::identity());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    auto* second_probe = second->get_component<LoaderProbe>();
    EXPECT_EQ(second_probe->count, 7);
    EXPECT_EQ(second_probe->target.get(), &second->transform().child(0).game_object())
        << "a template's ids refer inside each instance";
    EXPECT_EQ(second_probe->target_name_when_created, "Inner");
    EXPECT_NEAR(second->transform().position().x, 5, 1e-5);
}

// A template that names itself must not be loaded again while it is being read, or the loading
// would never end. The made object's spawn is the very template that was found, not a second copy.
TEST_F(SceneWorld, BrokenTemplateRefusesTheSceneThatNamesItAndTemplatesMayNameThemselves) {
    folder.tmpl("Broken", R"({"template": "Broken", "object": {"components": [{"type": "LoaderProbe", "fields": {"count": "x"}}]}})");
    folder.tmpl("Loop", R"({"template": "Loop", "object": {"components": [{"type": "LoaderProbe", "fields": {"spawn": "@Loop"}}]}})");
    std::vector<std::string> errors;
    EXPECT_EQ(source->find_template("Broken", errors), nullptr);
    EXPECT_THAT(errors, ::testing::ElementsAre(
                            "assets/templates/Broken.json: /object/components/0/fields/count: expected an integer, got a string"));
    errors.clear();
    auto loop = source->find_template("Loop", errors);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    ASSERT_TRUE(loop);
    eng::ObjectRef made = world.instantiate(*loop);
    EXPECT_EQ(made->get_component<LoaderProbe>()->spawn.get(), loop.get());
}

// A dump writes references as text: an object by its path, such as Q, a component as path and
// type, such as Probe:LoaderProbe, and an empty template reference as null. hits appears beside
// the fields although scene data may not set it.
TEST_F(SceneWorld, DumpHoldsTheLoadedFields) {
    folder.scene("Level", scene_with("Level", R"(
        {"id": "p", "name": "Probe", "components": [{"type": "LoaderProbe", "fields":
            {"count": 9, "range": 1.5, "label": "west", "target": "#q", "points": ["#q"], "partner": "#p:LoaderProbe"}}]},
        {"id": "q", "name": "Q"})"));
    world.set_build_list({"Level"});
    load("Level");
    nlohmann::json dump = world.dump_state();
    const nlohmann::json* fields = nullptr;
    for (auto& o : dump["objects"])
        if (o["path"] == "Probe") fields = &o["components"][0]["fields"];
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ((*fields)["count"], 9);
    EXPECT_EQ((*fields)["range"], 1.5);
    EXPECT_EQ((*fields)["label"], "west");
    EXPECT_EQ((*fields)["target"], "Q");
    EXPECT_EQ((*fields)["points"], nlohmann::json::array({"Q"}));
    EXPECT_EQ((*fields)["partner"], "Probe:LoaderProbe");
    EXPECT_EQ((*fields)["spawn"], nullptr);
    EXPECT_EQ((*fields)["hits"], 0);
}

// Fine has two children and a probe and adds nothing. Lonely has neither, which gives two
// messages, and the points rule stays silent for want of a probe. Short has both but 0 points
// where 2 are needed. Each message gives the place in the file and also the object's path in the
// scene.
TEST_F(SceneWorld, ValidatorNamesTheObjectAndEveryRuleItBreaks) {
    folder.scene("Rules", scene_with("Rules", R"(
        {"name": "Fine", "components": [{"type": "LoaderNeedy"}, {"type": "LoaderProbe"}], "children": [{}, {}]},
        {"name": "Holder", "children": [{"name": "Lonely", "components": [{"type": "LoaderNeedy"}]}]},
        {"name": "Short", "components": [{"type": "LoaderNeedy", "fields": {"needed_points": 2}}, {"type": "LoaderProbe"}],
         "children": [{}, {}]})"));
    bool prepared = true;
    auto errors = prepare_errors(folder, "Rules", prepared);
    EXPECT_FALSE(prepared);
    EXPECT_THAT(errors, ::testing::ElementsAre(
        "assets/scenes/Rules.json: /objects/1/children/0: object \"Holder/Lonely\": LoaderNeedy: needs a child at index 1",
        "assets/scenes/Rules.json: /objects/1/children/0: object \"Holder/Lonely\": LoaderNeedy: needs a LoaderProbe",
        "assets/scenes/Rules.json: /objects/2: object \"Short\": LoaderNeedy: points must hold at least needed_points entries"));
}

TEST_F(SceneWorld, SceneRulesSeeTheSceneAndTheKeptAliveObjects) {
    // Rules are added for the whole program and not for one test, so the flag stops a repeated run
    // of this test from adding the rule twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        eng::SceneRules::add("a guarded scene has a probe", [](const eng::SceneCheck& scene, eng::Validation& v) {
            // The rule stays registered while other tests check their scenes; rfind at position 0
            // is a starts-with check that lets those scenes pass.
            if (scene.scene_name.rfind("Guarded", 0) != 0) return;
            if (!scene.find_component("LoaderProbe")) v.fail("no LoaderProbe in the scene or kept alive");
        });
    }
    folder.scene("GuardedBare", scene_with("GuardedBare", R"({"name": "Nothing"})"));
    folder.scene("Keeper", scene_with("Keeper", probe_object("")));
    world.set_build_list({"GuardedBare", "Keeper"});

    eng::LogCapture log;
    load("GuardedBare");
    EXPECT_EQ(world.scene_index(), -1);
    EXPECT_TRUE(log.contains(
        "assets/scenes/GuardedBare.json: scene rule \"a guarded scene has a probe\": no LoaderProbe in the scene or kept alive"));

    load("Keeper");
    world.keep_alive(*world.find_path("Probe"));
    load("GuardedBare");
    EXPECT_EQ(world.scene_name(), "GuardedBare") << "a kept-alive probe satisfies the rule";
}

// One scene source keeps the other scenes it built for comparisons between checks; every edit
// of the build list or of a listed scene file must reach the next check, never a stale copy.
TEST(SceneLookup, ComparisonsSeeEveryEditOfTheOtherScenesThroughOneSource) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The verdict on Compared depends here on files other than its own. With no access to
        // other scenes, or no Partner among them, the rule fails; if either scene lacks a probe
        // there is nothing to compare and it stays silent.
        eng::SceneRules::add("a compared scene counts as its partner", [](const eng::SceneCheck& scene, eng::Validation& v) {
            if (scene.scene_name != "Compared") return;
            const eng::SceneCheck* partner = scene.others ? scene.others->scene("Partner") : nullptr;
            if (!partner) return v.fail("no Partner to compare with");
            auto* mine = dynamic_cast<const LoaderProbe*>(scene.find_component("LoaderProbe"));
            auto* theirs = dynamic_cast<const LoaderProbe*>(partner->find_component("LoaderProbe"));
            if (mine && theirs && mine->count != theirs->count)
                v.fail("count " + std::to_string(mine->count) + " but Partner has " + std::to_string(theirs->count));
        });
    }
    AssetsFolder folder;
    folder.scene("Compared", scene_with("Compared", probe_object(R"("count": 7)")));
    auto partner = [&](const char* count) { folder.scene("Partner", scene_with("Partner", probe_object(std::string(R"("count": )") + count))); };
    const std::string both = R"({"scenes": ["Compared", "Partner"]})";
    struct Step {
        const char* what;
        std::function<void()> edit;
        std::string error;  // empty: the scene is accepted
    };
    // The steps build on each other and must run in this order: partner back restores the file
    // that the step before removed. No step touches Compared.json, so a verdict kept for that file
    // alone would be out of date.
    const std::vector<Step> steps = {
        {"partner agrees", [&] { partner("7"); folder.write("build_list.json", both); }, ""},
        {"partner rewritten", [&] { partner("1234"); }, "count 7 but Partner has 1234"},
        {"partner removed", [&] { std::filesystem::remove(folder.root() / "scenes" / "Partner.json"); }, "no Partner to compare with"},
        {"partner back", [&] { partner("7"); }, ""},
        {"partner off the build list", [&] { folder.write("build_list.json", R"({"scenes": ["Compared"]})"); },
         "no Partner to compare with"},
        {"back on the list", [&] { folder.write("build_list.json", both); }, ""},
        {"unchanged", [] {}, ""},
    };
    // One source serves all the steps; a new one each time would have no earlier copies to get
    // wrong.
    auto source = std::make_shared<eng::data::JsonSceneSource>(folder.root());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        std::vector<std::string> errors;
        const bool prepared = source->prepare("Compared", errors) != nullptr;
        EXPECT_EQ(prepared, step.error.empty());
        if (!step.error.empty()) {
            EXPECT_THAT(errors, ::testing::Contains(HasSubstr(step.error)));
        }
    }
}

// A restart or the next level prepares the same scene file again: one source reads it once
// while it stays unchanged, and every edit of it, or of a template it places, reaches the next
// prepare. A scene that its check refuses is refused again; a file that could not be read
// whole is read again.
TEST(SceneLookup, AnUnchangedSceneFileIsReadOnceAndEveryEditReachesTheNextPrepare) {
    const std::filesystem::path root = "/assets-in-memory";
    auto memory = std::make_shared<eng::MemoryFiles>();
    // Sends asset reads to memory, where they can be counted and no disk is needed. The setting is
    // not tied to this test, so the last line takes it back.
    eng::set_asset_files(memory);
    auto scene = [&](const std::string& fields) {
        memory->put(root / "scenes" / "Reread.json",
                    scene_with("Reread", probe_object(fields) + R"(, {"instance": "@Crate", "name": "Crate"})"));
    };
    auto crate = [&] { memory->put(root / "templates" / "Crate.json", R"({"template": "Crate", "object": {"name": "Crate"}})"); };
    struct Step {
        const char* what;
        std::function<void()> edit;
        bool read;          // whether the prepare read the scene's file
        std::string label;  // the built probe's label; empty: the scene is refused
        std::string error;
    };
    // Each step starts from the files the one before left. The labels one and two have the same
    // length, so the size of the file cannot give the change away. A field of the wrong kind still
    // leaves a file that was read whole, so it is refused again without a read; a text cut short
    // is read again each time.
    const std::vector<Step> steps = {
        {"first prepare", [&] { scene(R"("label": "one")"); crate(); }, true, "one", ""},
        {"unchanged", [] {}, false, "one", ""},
        {"rewritten at the same size", [&] { scene(R"("label": "two")"); }, true, "two", ""},
        {"unchanged again", [] {}, false, "two", ""},
        {"its template removed", [&] { memory->remove(root / "templates" / "Crate.json"); }, true, "",
         "unknown template \"Crate\""},
        {"its template back", [&] { crate(); }, true, "two", ""},
        {"a field of the wrong kind", [&] { scene(R"("label": "two", "count": "many")"); }, true, "",
         "/objects/0/components/0/fields/count"},
        {"unchanged, the check refuses it again", [] {}, false, "", "/objects/0/components/0/fields/count"},
        {"cut short", [&] { memory->put(root / "scenes" / "Reread.json", R"({"scene": "Reread", "objects": [)"); }, true, "",
         "assets/scenes/Reread.json"},
        {"unchanged, still cut short", [] {}, true, "", "assets/scenes/Reread.json"},
    };
    auto source = std::make_shared<eng::data::JsonSceneSource>(root);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        const std::size_t reads_before = memory->reads();
        std::vector<std::string> errors;
        auto prepared = source->prepare("Reread", errors);
        // The count is for the whole store, so a step marked false must not have read the template
        // either.
        EXPECT_EQ(memory->reads() > reads_before, step.read);
        ASSERT_EQ(prepared != nullptr, !step.label.empty()) << (errors.empty() ? "" : errors.front());
        if (!prepared) {
            EXPECT_THAT(errors, ::testing::Contains(HasSubstr(step.error)));
            continue;
        }
        eng::World world;
        {
            eng::World::CreationBatch batch(world);
            prepared->build(world);
        }
        const eng::GameObject* probe = world.find_path("Probe");
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->get_component<LoaderProbe>()->label, step.label);
        EXPECT_NE(world.find_path("Crate"), nullptr);
    }
    eng::set_asset_files(nullptr);
}

// A list with a problem gives no scenes at all, not the part that could be read: Splash followed
// by 3 gives an empty result. Only the first error is compared, and only in part, so what is
// reported for the empty name after ../Secret is left open.
TEST(BuildList, ReadsTheScenesInOrderAndNamesItsProblems) {
    struct Case {
        const char* text;
        std::vector<std::string> scenes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"scenes": ["Splash", "MainMenu"]})", {"Splash", "MainMenu"}, ""},
        // An entry with no scene file would leave the game on the splash for ever.
        {R"({"scenes": ["Splash", "MainMenu", "Gone"]})", {}, "assets/build_list.json: /scenes/2: there is no assets/scenes/Gone.json"},
        {R"({"scenes": ["Splash", "Main\u0007Menu"]})", {},
         R"(assets/build_list.json: /scenes/1: "Main\u0007Menu" is not a usable scene name)"},
        {R"({"scenes": ["Splash\n", "MainMenu"]})", {}, R"(assets/build_list.json: /scenes/0: "Splash\n" is not a usable scene name)"},
        {R"({"scenes": ["Splash", 3]})", {}, "assets/build_list.json: /scenes/1: expected a string, got an integer"},
        {R"({"scenes": ["A", "A"]})", {}, "assets/build_list.json: /scenes/1: \"A\" is listed twice"},
        {R"({"scenes": []})", {}, "assets/build_list.json: /scenes: the build list is empty"},
        {R"({"scene": []})", {}, "assets/build_list.json: /scenes: expected an array of scene names"},
        {R"({"scenes": [)", {}, "assets/build_list.json: parse error at line 1"},
        {R"({"scenes": ["Splash", "../Secret", ""]})", {}, "assets/build_list.json: /scenes/1: \"../Secret\" is not a usable scene name"},
        {R"({"scenes": ["Splash"], "scenes": ["MainMenu"]})", {},
         "assets/build_list.json: /scenes: duplicate key \"scenes\" (line 1, and again at line 1)"},
        {R"({"scenes": ["Splash", 1e400]})", {}, "assets/build_list.json: /scenes/1: number out of range: 1e400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AssetsFolder folder;
        folder.write("build_list.json", c.text);
        for (const char* name : {"Splash", "MainMenu", "A", "Secret"})
            folder.scene(name, std::string(R"({"scene": ")") + name + R"(", "objects": []})");
        std::vector<std::string> errors;
        auto scenes = eng::data::read_build_list(folder.root(), "assets", errors);
        EXPECT_EQ(scenes, c.scenes);
        if (c.error.empty())
            EXPECT_TRUE(errors.empty());
        else {
            ASSERT_FALSE(errors.empty());
            EXPECT_THAT(errors[0], HasSubstr(c.error));
        }
    }
}

}  // namespace
