// Lifecycle order: created/enabled at activation, start before the first step, disable and
// destroy, deferred destruction and references that read empty afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <typeinfo>

#include "platform/class_state.hpp"
#include "platform/log.hpp"
#include "probe.hpp"

namespace {

// The test framework builds a new fixture for each test, so no world or journal lines carry over.
class Lifecycle : public ::testing::Test {
protected:
    eng::World world;
    Journal journal;
};

TEST_F(Lifecycle, BatchRunsEveryCreatedAndEnabledBeforeAnyStart) {
    {
        eng::World::CreationBatch batch(world);
        // Object b is a child of a, which makes the order visible across a hierarchy: a is created
        // and enabled completely before b, and both are finished before either starts.
        auto& a = world.create_object("a");
        auto& b = world.create_object("b", &a.transform());
        add_probe(a, journal, "a");
        add_probe(b, journal, "b");
        EXPECT_TRUE(journal.empty()) << "nothing runs while the batch is open";
    }
    frame(world);
    const Journal expected{"a.created",    "a.enabled", "b.created",          "b.enabled",
                           "a.start",      "b.start",   "a.first_frame",      "b.first_frame"};
    // Physics steps happen only once 0.02 s of time has gathered, so none in the first 1/60 s.
    EXPECT_EQ(journal, expected);
}

TEST_F(Lifecycle, StartRunsBeforeTheFirstPhysicsStep) {
    auto& o = world.create_object("o");
    add_probe(o, journal, "p");
    // 0.05 s holds more than one 0.02 s physics step, and the probe notes just the first. Entries
    // 0 and 1 are created and enabled, written when add_probe closed its batch, and the size
    // assertion guards the indexed reads below.
    world.step(0.05);
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[2], "p.start");
    EXPECT_EQ(journal[3], "p.first_physics_step");
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNeitherEnabledNorStarted) {
    auto& o = world.create_object("o");
    // The probe is switched off inside add_probe's batch, so the three frames that follow find a
    // component that exists but takes no part.
    auto& p = add_probe(o, journal, "p", false);
    frame(world, 3);
    EXPECT_EQ(journal, (Journal{"p.created"}));
    EXPECT_EQ(p.frames, 0);
    // Enabling calls on_enabled at once, but start waits for the next frame.
    p.set_enabled(true);
    EXPECT_EQ(journal.back(), "p.enabled");
    frame(world);
    // The frames so far add up to 4/60 s, about 0.067 s, so a physics step falls into the last one
    // and gets noted. It is removed because this test compares just the enabling order.
    std::erase(journal, "p.first_physics_step");
    EXPECT_EQ(journal, (Journal{"p.created", "p.enabled", "p.start", "p.first_frame"}));
}

TEST_F(Lifecycle, InactiveObjectCreatesOnFirstActivationOnly) {
    eng::GameObject* o = nullptr;
    {
        eng::World::CreationBatch batch(world);
        o = &world.create_object("o");
        // The object goes inactive before the probe is added and before the batch closes, so
        // closing the batch runs no callback.
        o->set_active(false);
        add_probe(*o, journal, "p");
    }
    frame(world);
    EXPECT_TRUE(journal.empty());
    // The first activation runs created and enabled, and the second adds just another enabled. No
    // frame passes in between, so start does not appear.
    o->set_active(true);
    o->set_active(false);
    o->set_active(true);
    EXPECT_EQ(journal, (Journal{"p.created", "p.enabled", "p.disabled", "p.enabled"}));
}

TEST_F(Lifecycle, ParentDeactivationDisablesChildrenAndRestoresThem) {
    auto& parent = world.create_object("parent");
    auto& child = world.create_object("child", &parent.transform());
    auto& p = add_probe(child, journal, "c");
    frame(world);
    // The child's own flag stays true and just its state in the hierarchy changes. That is what
    // lets it come back when the parent does, without anyone switching the child itself.
    parent.set_active(false);
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_TRUE(child.active_self());
    int frames_before = p.frames;
    frame(world, 2);
    EXPECT_EQ(p.frames, frames_before) << "no frames while inactive";
    parent.set_active(true);
    EXPECT_TRUE(child.active_in_hierarchy());
    EXPECT_EQ(journal.back(), "c.enabled");
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    auto& o = world.create_object("o");
    add_probe(o, journal, "p");
    frame(world);
    // Both references are taken before the destroy, one to the object and one to its component,
    // because the two must turn empty together.
    eng::ObjectRef ref(o);
    eng::Ref<Probe> probe_ref(o.get_component<Probe>());
    world.destroy(o);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_TRUE(probe_ref);
    frame(world);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe_ref);
    // The last two entries show that a component is disabled before it is destroyed, even when the
    // object was active until the end.
    EXPECT_EQ(journal.back(), "p.destroyed");
    EXPECT_EQ(journal[journal.size() - 2], "p.disabled");
    // Going through an empty reference throws instead of reading the dead probe's field.
    EXPECT_THROW((void)probe_ref->frames, eng::NullReference);
}

TEST_F(Lifecycle, DelayedDestroyWaitsInScaledTime) {
    auto& o = world.create_object("o");
    eng::ObjectRef ref(o);
    world.destroy(o, 1.0f);
    // At half speed the delay of 1 s takes 2 s of steps, or 120 frames. After 100 frames it is
    // still waiting, and after 130 frames, about 1.08 s of game time, it has passed.
    world.set_time_scale(0.5f);
    frame(world, 100);  // 0.83 s of game time
    EXPECT_TRUE(ref);
    frame(world, 30);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyingAParentTakesTheWholeTree) {
    auto& parent = world.create_object("parent");
    auto& child = world.create_object("child", &parent.transform());
    add_probe(child, journal, "c");
    eng::ObjectRef child_ref(child);
    frame(world);
    // Just the parent is named here. The child must go with it, with its own destroyed callback,
    // and must not be left behind as a new root.
    world.destroy(parent);
    frame(world);
    EXPECT_FALSE(child_ref);
    EXPECT_EQ(journal.back(), "c.destroyed");
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(Lifecycle, AThrowingCallbackIsLoggedAndOthersStillRun) {
    struct Thrower : eng::Behaviour {
        void frame() override { throw std::runtime_error("boom"); }
    };
    // The capture has to exist before the frames run, since it sees just the lines logged during
    // its lifetime.
    eng::LogCapture log;
    // The throwing object is created ahead of the good one. The good probe's two frames show that
    // a throw ends neither the current pass nor the next one.
    world.create_object("bad").add_component<Thrower>();
    auto& good = world.create_object("good");
    auto& p = add_probe(good, journal, "g");
    frame(world, 2);
    EXPECT_EQ(p.frames, 2);
    EXPECT_TRUE(log.contains("boom"));
}

TEST_F(Lifecycle, ClassWideReferenceReadsEmptyAfterDestroyAndIsNotCleared) {
    // A static stands in for a reference held by a class. Nothing assigns null to it, so it can
    // read empty just because its target was destroyed.
    static eng::Ref<Probe> published;
    auto& o = world.create_object("o");
    published = &add_probe(o, journal, "p");
    world.destroy(o);
    frame(world);
    EXPECT_FALSE(published);
    auto& again = world.create_object("again");
    // The new probe might get the memory of the old one, so a reference that went by address alone
    // could wrongly come alive here.
    auto& fresh = add_probe(again, journal, "q");
    EXPECT_FALSE(published) << "a new object does not revive an old reference";
    published = &fresh;
    EXPECT_TRUE(published);
}

}  // namespace

namespace {

TEST(LifecycleDoomed, AnObjectDestroyedBeforeItsFirstFrameNeverStarts) {
    eng::World world;
    Journal journal;
    {
        eng::World::CreationBatch batch(world);
        auto& o = world.create_object("copy");
        add_probe(o, journal, "p");
        // The request comes before the batch has run created and enabled. Those still run, and
        // then the object goes at the end of the first frame with neither a start nor a frame
        // callback.
        world.destroy(o);  // as a duplicate does when it is created
    }
    frame(world);
    EXPECT_EQ(journal, (Journal{"p.created", "p.enabled", "p.disabled", "p.destroyed"}));
}

}  // namespace

namespace {

// Effects are made and destroyed every frame in play; the world must keep dispatching the
// survivors, keep references of the dead empty, and not keep the dead forever.
TEST(LifecycleChurn, ShortLivedObjectsComeAndGoWhileOthersKeepRunning) {
    eng::World world;
    Journal journal;
    auto& survivor = add_probe(world.create_object("survivor"), journal, "survivor");
    std::vector<eng::Ref<Probe>> dead;
    for (int f = 0; f < 300; ++f) {
        for (int i = 0; i < 10; ++i) {
            auto& effect = world.create_object("effect");
            // These probes get no journal, so they count without noting and 3000 effects do not
            // fill the journal.
            auto& p = effect.add_component<Probe>();
            // Odd effects go at the end of the frame they were made in, while even ones wait 0.05
            // s, about three frames. Both kinds of removal therefore overlap all through the run.
            world.destroy(effect, i % 2 ? 0.0f : 0.05f);
            // Sampling the ten effects of frames 0, 50, 100, 150, 200 and 250 gives 60 references,
            // with targets from early and late in the run.
            if (f % 50 == 0) dead.push_back(&p);
        }
        frame(world);
    }
    EXPECT_EQ(survivor.frames, 300);
    for (auto& r : dead) EXPECT_FALSE(r);
    // The loop makes 3000 effects and few are alive at a time. The limit leaves room for dead ones
    // still waiting for removal, but fails if they pile up for the whole run.
    EXPECT_LT(world.objects().size(), 1500u) << "the dead leave the world in batches";
}

TEST(LifecycleChurn, ADestroyedComponentAloneStopsAndItsNeighboursGoOn) {
    eng::World world;
    Journal journal;
    auto& o = world.create_object("o");
    auto& a = add_probe(o, journal, "a");
    auto& b = add_probe(o, journal, "b");
    frame(world);
    eng::Ref<Probe> a_ref(a);
    world.destroy(a);
    frame(world);
    EXPECT_FALSE(a_ref);
    // The lookup returned a while it was there, being the first probe added. Getting b now shows
    // that the dead component has left the object's list.
    EXPECT_EQ(o.get_component<Probe>(), &b);
    EXPECT_EQ(o.components().size(), 1u);
    int before = b.frames;
    frame(world, 3);
    EXPECT_EQ(b.frames, before + 3);
}

}  // namespace

namespace {

// A behaviour that refuses to be switched off: its object comes straight back on.
struct ComesBackOn : eng::Behaviour {
    // This runs inside the set_active(false) that caused it, so the object is active again before
    // the outer call has finished telling the other components.
    void on_disabled() override { game_object().set_active(true); }
};

TEST(LifecycleReentry, AnObjectSwitchedBackOnFromItsDisableIsNotLeftHalfDisabled) {
    eng::World world;
    Journal journal;
    auto& o = world.create_object("o");
    // It is added first so that its callback comes before the later probe and the child are told.
    // The outer call then has to notice that the object is active again and stop.
    o.add_component<ComesBackOn>();
    auto& later = add_probe(o, journal, "later");
    auto& child = add_probe(world.create_object("child", &o.transform()), journal, "child");
    frame(world);
    o.set_active(false);
    EXPECT_TRUE(o.active_in_hierarchy());
    frame(world, 2);
    // Nothing was told it is disabled while it goes on receiving frames.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "later.disabled"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "child.disabled"), 0);
    // One frame before the switch and two after it make three, so no frame was lost.
    EXPECT_EQ(later.frames, 3);
    EXPECT_EQ(child.frames, 3);
}

}  // namespace

namespace {

// Registered with a start order ahead of the ordinary types, as a service that others reach
// from their own start is.
class EarlyProbe : public Probe {};
// Not registered at all: messages can only name it by its C++ name.
class UnlistedProbe : public Probe {};

// Creates an ordinary probe, then an early one, from its own start.
class Spawner : public Probe {
public:
    // The ordinary probe is created before the early one, so just the start order can reverse
    // them. The batch holds both until this function returns. The journal must be set before start
    // runs, because it is dereferenced here.
    void start() override {
        Probe::start();
        eng::World::CreationBatch batch(world());
        add_probe(world().create_object("spawned"), *journal, "spawned");
        auto& early = world().create_object("spawned early").add_component<EarlyProbe>();
        early.journal = journal;
        early.label = "spawned early";
    }
};

}  // namespace

// A negative order puts this type ahead of Probe, whose order is 0.
ENG_TYPE(EarlyProbe, t.base<Probe>(); t.start_order(-5);)

namespace {

// Keeps the start entries in their journal order and drops all other callbacks.
Journal starts_of(const Journal& journal) {
    Journal out;
    for (auto& line : journal)
        if (line.ends_with(".start")) out.push_back(line);
    return out;
}

TEST(LifecycleStartOrder, ALowerStartOrderStartsFirstThenCreationOrder) {
    eng::World world;
    Journal journal;
    {
        eng::World::CreationBatch batch(world);
        add_probe(world.create_object("caller"), journal, "caller");
        // The service is created after the caller, so creation order alone would start it second.
        auto& service = world.create_object("service").add_component<EarlyProbe>();
        service.journal = &journal;
        service.label = "service";
        add_probe(world.create_object("other"), journal, "other");
        auto& spawner = world.create_object("spawner").add_component<Spawner>();
        spawner.journal = &journal;
        spawner.label = "spawner";
    }
    frame(world);
    // The service leads with -5, then the three objects of order 0 follow as created. The spawned
    // early probe also has -5, but it did not exist until the spawner started, so it comes ahead
    // of just the other spawned one.
    EXPECT_EQ(starts_of(journal), (Journal{"service.start", "caller.start", "other.start", "spawner.start",
                                           "spawned early.start", "spawned.start"}))
        << "what a start creates starts in the same pass, after its batch and in start order too";
    ASSERT_NE(eng::TypeRegistry::find("EarlyProbe"), nullptr);
    EXPECT_EQ(eng::TypeRegistry::find("Probe")->start_order, 0);
}

// Registered types appear under their registered name and the unlisted one under its readable C++
// name. The name from typeid is compared as well, to make sure that it never leaks into the
// message.
TEST(LifecycleNullReference, NamesTheTypeAsTheGameKnowsIt) {
    struct Case {
        std::function<void()> deref;
        std::string type_name;
        const char* mangled;
    };
    const Case cases[] = {
        {[] { (void)eng::Ref<Probe>{}->frames; }, "Probe", typeid(Probe).name()},
        {[] { (void)eng::Ref<EarlyProbe>{}->frames; }, "EarlyProbe", typeid(EarlyProbe).name()},
        {[] { (void)eng::Ref<UnlistedProbe>{}->frames; }, "(anonymous namespace)::UnlistedProbe",
         typeid(UnlistedProbe).name()},
    };
    for (const auto& c : cases) {
        try {
            c.deref();
            // Reached just when the dereference did not throw, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no throw for " << c.type_name;
        } catch (const eng::NullReference& e) {
            EXPECT_EQ(std::string(e.what()), "reference to a missing or destroyed " + c.type_name);
            EXPECT_EQ(std::string(e.what()).find(c.mangled), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

// Rests after the frame it is told to, and wakes when asked.
class Sleeper : public Probe {
public:
    bool rest_now = false;
    // The frame is counted before the component goes to rest, so the frame that sends it to rest
    // still adds one. While rest_now stays true, a woken sleeper would rest again after a single
    // frame.
    void frame() override {
        Probe::frame();
        if (rest_now) set_resting(true);
    }
    void wake() { set_resting(false); }
    bool is_resting() const { return resting(); }
};

// Wakes a sleeper from its physics step: in the same frame, before the frame callbacks.
class Waker : public eng::Behaviour {
public:
    Sleeper* sleeper = nullptr;
    bool wake_next_step = false;
    // The request is used up by one physics step, so a later rest is not ended by an old flag.
    void physics_step() override {
        if (wake_next_step && sleeper) sleeper->wake();
        wake_next_step = false;
    }
};

TEST(LifecycleResting, ARestingComponentMissesEveryFrameCallbackUntilItWakes) {
    eng::World world;
    Journal journal;
    auto& o = world.create_object("o");
    Sleeper* sleeper = nullptr;
    {
        eng::World::CreationBatch batch(world);
        sleeper = &o.add_component<Sleeper>();
        sleeper->journal = &journal;
        sleeper->label = "s";
    }
    auto& neighbour = add_probe(o, journal, "n");
    // The waker is created after the sleeper, so its physics step comes later in the walk. The
    // step count at the end of this test relies on that.
    auto& waker = world.create_object("waker").add_component<Waker>();
    waker.sleeper = sleeper;
    // A step of 0.02 s matches the physics interval, so each call gives an awake component one
    // physics step and one frame.
    world.step(0.02);
    sleeper->rest_now = true;
    world.step(0.02);
    sleeper->rest_now = false;
    // The counts are read after the frame that put the sleeper to rest, so the five steps below
    // must add nothing.
    const int frames = sleeper->frames, steps = sleeper->physics_steps;
    for (int i = 0; i < 5; ++i) world.step(0.02);
    EXPECT_TRUE(sleeper->is_resting());
    EXPECT_EQ(sleeper->frames, frames);
    EXPECT_EQ(sleeper->physics_steps, steps);
    EXPECT_EQ(neighbour.frames, frames + 5) << "its neighbours go on";

    // Switched off and on again, it keeps resting: only waking brings the callbacks back.
    o.set_active(false);
    o.set_active(true);
    world.step(0.02);
    EXPECT_EQ(sleeper->frames, frames);
    waker.wake_next_step = true;
    world.step(0.02);
    EXPECT_EQ(sleeper->frames, frames + 1) << "woken in a physics step, it has this frame's callback";
    world.step(0.02);
    EXPECT_EQ(sleeper->frames, frames + 2);
    // Two steps have passed since waking was asked for, but just the second still reached the
    // sleeper's physics step, while both reached its frame.
    EXPECT_EQ(sleeper->physics_steps, steps + 1) << "the waker's step came after its place in the walk";

    // Lifecycle callbacks reach it while it rests.
    sleeper->rest_now = true;
    world.step(0.02);
    // Clearing after the resting step leaves just the callbacks of the destroy, where both
    // components are disabled before either is destroyed.
    journal.clear();
    world.destroy(o);
    world.step(0.02);
    EXPECT_EQ(journal, (Journal{"s.disabled", "n.disabled", "s.destroyed", "n.destroyed"}));
}

// Destroys asked for at several game times with many delays, some landing on the same due time.
TEST(LifecycleDelayedDestroy, ObjectsGoInDueOrderAndInRequestOrderAtTheSameDueTime) {
    struct Request {
        double at;  // game time of the request
        const char* name;
        float delay;
    };
    // Times and delays are multiples of 1/8, so sums are exact and equal due times are equal.
    const Request requests[] = {
        {0, "a", 1.0f},     {0, "b", 0.5f},     {0, "c", 1.0f},     {0, "d", 0.125f},   {0, "e", 1.625f},
        {0, "f", 0.375f},   {0, "g", 0.875f},   {0, "h", 1.375f},   {0, "i", 0.25f},    {0, "j", 1.5f},
        {0, "k", 2.0f},     {0.25, "l", 0.75f}, {0.25, "m", 0.25f}, {0.25, "n", 1.75f}, {0.5, "o", 0.5f},
        {1.25, "p", 0.125f}, {1.25, "q", 1.0f}, {1.25, "r", 0.375f}, {1.5, "s", 0.5f},
    };
    eng::World world;
    Journal journal;
    std::vector<std::pair<double, std::string>> expected;  // (due, name), request order kept
    std::size_t next = 0;
    std::map<std::string, double> destroyed_at;
    for (double now = 0; now <= 4; now += 0.125) {
        for (; next < std::size(requests) && requests[next].at <= now; ++next) {
            auto& o = world.create_object(requests[next].name);
            add_probe(o, journal, requests[next].name);
            world.destroy(o, requests[next].delay);
            expected.emplace_back(requests[next].at + requests[next].delay, requests[next].name);
        }
        // Marks where this step's entries begin, so each destroyed line found after it gets the
        // game time that the step has just reached.
        const std::size_t before = journal.size();
        world.step(0.125);
        for (std::size_t k = before; k < journal.size(); ++k)
            if (journal[k].ends_with(".destroyed")) destroyed_at[journal[k].substr(0, journal[k].find('.'))] = world.game_time();
    }
    // Compares due times alone; the stable sort keeps requests with equal times in the order they
    // were made.
    std::stable_sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first < y.first; });
    Journal order, want;
    for (auto& line : journal)
        if (line.ends_with(".destroyed")) order.push_back(line.substr(0, line.find('.')));
    for (auto& [due, name] : expected) {
        want.push_back(name);
        // A name that was never destroyed reads as 0 here, which matches no due time since the
        // earliest is 0.125.
        EXPECT_DOUBLE_EQ(destroyed_at[name], due) << name << " goes in the first frame at its due time";
    }
    EXPECT_EQ(order, want);
}

}  // namespace
