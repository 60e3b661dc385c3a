/*
 * Exercises a World's objects: messages sent by name, scene loads, destruction, finding, copies of
 * templates and the order in which behaviours' hooks run. Small behaviours defined here record
 * what reaches them, and the tests read those records after stepping the world. Much of it turns
 * on timing, since destroy() and loadScene() only ask for a change that takes effect at the end of
 * the frame, whereas loadSceneNow() outside a frame acts at once.
 */
#include <gtest/gtest.h>

#include "engine/awaitables.hpp"
#include "engine/world.hpp"
#include "support/log_capture.hpp"

using namespace kest::engine;
using kest::testing::LogCapture;

namespace {

struct Counter : BehaviourOf<Counter> {
    int hits = 0;
    std::string last;
    void Hit() { ++hits; }
    void Say(std::string s) { last = s; }
    // The table is built on the first call and shared by all Counters, so it holds the methods and
    // never an object. A method missing from it cannot be reached by send().
    const MessageTable* messages() const override {
        static const MessageTable t = MessageTable::of<Counter>({{"Hit", handler(&Counter::Hit)}, {"Say", handler(&Counter::Say)}});
        return &t;
    }
};

// Answers to the same name as Counter but takes a number, so one message meets handlers of
// different shapes.
struct Other : BehaviourOf<Other> {
    float got = 0;
    void Hit(float f) { got = f; }
    const MessageTable* messages() const override {
        static const MessageTable t = MessageTable::of<Other>({{"Hit", handler(&Other::Hit)}});
        return &t;
    }
};

// A behaviour pointing at a part of its own object tree, as tiles point at their texts.
struct PartHolder : BehaviourOf<PartHolder> {
    Ref<SceneObject> part;
    Ref<Counter> counter;
    int value = 0;
    // Called for a copy, to turn references into the template's tree into references into the
    // copy's own. A new reference field has to be passed to m here as well; value needs nothing,
    // as copying carries it over.
    void remap(const CopyRemap& m) override {
        m(part);
        m(counter);
    }
};

}  // namespace

TEST(Messages, ReachEveryBehaviourWithTheName) {
    LogCapture log;
    World world;
    auto& o = world.create("tile");
    auto& a = o.add<Counter>();
    auto& b = o.add<Other>();
    auto& c = o.add<Counter>();
    // The result counts the behaviours reached, here two Counters and one Other. Counter's handler
    // takes no argument, and the 3 sent along does not keep it from being called.
    EXPECT_EQ(o.send("Hit", 3), 3);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(c.hits, 1);
    EXPECT_EQ(b.got, 3.f);  // int converts to the float the handler takes
    o.send("Say", "hello");
    EXPECT_EQ(a.last, "hello");
    EXPECT_TRUE(log.errors().empty());
    // A name that no behaviour handles gives 0 and one logged error, not an exception.
    EXPECT_EQ(o.send("Nobody"), 0);
    EXPECT_EQ(log.errors().size(), 1u);
    o.send("Say", 5);  // wrong kind: logged, not delivered
    EXPECT_EQ(a.last, "hello");
}

TEST(Scenes, LoadReplacesAllButSurvivors) {
    World world;
    world.registerScene("a", [](World& w) { w.create("fromA"); });
    world.registerScene("b", [](World& w) { w.create("fromB"); });
    world.loadSceneNow("a");
    auto& keeper = world.create("keeper");
    // Set on the parent alone; the child created under it survives the load with it.
    keeper.surviveLoads = true;
    world.create("child", &keeper);
    world.loadScene("b");
    EXPECT_NE(world.find("fromA"), nullptr);  // deferred to the end of the frame
    world.step(1.f / 60);
    EXPECT_EQ(world.find("fromA"), nullptr);
    EXPECT_NE(world.find("fromB"), nullptr);
    EXPECT_NE(world.find("keeper"), nullptr);
    EXPECT_NE(world.find("child"), nullptr);
    EXPECT_EQ(world.sceneName(), "b");
}

TEST(Scenes, UnknownNameKeepsTheCurrentScene) {
    LogCapture log;
    World world;
    world.registerScene("a", [](World& w) { w.create("fromA"); });
    world.loadSceneNow("a");
    world.loadScene("nowhere");
    world.step(1.f / 60);
    EXPECT_EQ(world.sceneName(), "a");
    EXPECT_NE(world.find("fromA"), nullptr);
    // The unknown name is reported once, and the load is given up before anything of the current
    // scene is removed.
    EXPECT_EQ(log.errors().size(), 1u);
}

TEST(Objects, DestructionTakesEffectAtTheEndOfTheFrame) {
    World world;
    auto& parent = world.create("parent");
    world.create("child", &parent);
    // A reference that turns false once its object is gone, so it can be tested after the step,
    // when parent itself must no longer be used.
    auto ref = parent.self();
    world.destroy(parent);
    EXPECT_TRUE(ref);
    // The child was not passed to destroy() itself, so it can be found until the frame ends and
    // then goes with its parent.
    EXPECT_NE(world.find("child"), nullptr);
    world.step(1.f / 60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.find("child"), nullptr);
}

TEST(Objects, FindByTagSkipsInactive) {
    World world;
    world.create("a").tag = "hex";
    auto& b = world.create("b");
    b.tag = "hex";
    b.setActive(false);
    EXPECT_EQ(world.findWithTag("hex").size(), 1u);
}

TEST(Templates, CopiesAreDeepWithFreshBehaviours) {
    World world;
    auto& tmpl = world.createTemplate("hex");
    tmpl.tag = "hex";
    // A scene object with the same name as the template's child. The copy's references must lead
    // to its own child and not to this one.
    auto& part = world.create("Topic", nullptr);
    (void)part;
    auto& child = *[&] {
        auto& c = world.createTemplate("Topic");
        c.setParent(&tmpl);
        return &c;
    }();
    auto& holder = tmpl.add<PartHolder>();
    auto& childCounter = child.add<Counter>();
    // A value other than the default, so that a copy can be told from a newly made Counter.
    childCounter.hits = 7;
    holder.part = child.self();
    holder.counter = child.ref<Counter>();
    holder.value = 5;
    EXPECT_TRUE(world.findWithTag("hex").empty());  // templates are outside the scene

    auto& copy = world.instantiate(tmpl, {1, 2, 3}, {});
    auto* copied = copy.get<PartHolder>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &holder);
    EXPECT_EQ(copied->value, 5);
    EXPECT_EQ(copy.position().x, 1.f);
    ASSERT_EQ(copy.children().size(), 1u);
    // Compared by address: the reference leads to the copy's only child, not to the template's.
    // The Counter reference is checked in the same way below.
    EXPECT_EQ(copied->part.get(), copy.children()[0]);
    EXPECT_EQ(copied->counter.get(), copy.children()[0]->get<Counter>());
    EXPECT_EQ(copied->counter->hits, 7);
    copied->counter->hits = 1;
    EXPECT_EQ(childCounter.hits, 7);
    // Only the copy is counted, since the template with the same tag stays outside the scene.
    EXPECT_EQ(world.findWithTag("hex").size(), 1u);
}

TEST(Behaviours, HooksRunInOrder) {
    World world;
    std::vector<std::string> calls;
    struct Hooks : BehaviourOf<Hooks> {
        std::vector<std::string>* calls = nullptr;
        void Start() override { calls->push_back("start"); }
        void Update() override { calls->push_back("update"); }
        void OnGUI() override { calls->push_back("gui"); }
        void OnDestroy() override { calls->push_back("destroy"); }
    };
    auto& o = world.create("o");
    // The hooks use this pointer unchecked. Setting it after add() is early enough, as Start waits
    // for the step.
    o.add<Hooks>().calls = &calls;
    world.step(1.f / 60);
    world.destroy(o);
    world.step(1.f / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "update", "gui", "destroy"}));  // a doomed object skips its last frame
}

// The frame walks only behaviours whose type has a hook; a subclass of a concrete behaviour
// that adds a hook of its own must still get it.
TEST(Behaviours, HooksReachSubclassesAndObjectsThatStartLateInCreationOrder) {
    World world;
    std::vector<std::string> calls;
    struct Quiet : BehaviourOf<Quiet> {
        std::vector<std::string>* calls = nullptr;
        std::string name;
    };
    struct Loud : Quiet {
        void Update() override { calls->push_back(name); }
        // Loud has BehaviourOf only through Quiet, so it needs its own clone() for a copy to be a
        // whole Loud.
        std::unique_ptr<Behaviour> clone() const override { return std::make_unique<Loud>(*this); }
    };
    auto& first = world.create("first");
    // Created before "last" but under a parent that is switched off below, so it is still waiting
    // to start when "last" is already running.
    auto& hidden = world.create("hidden", &first);
    auto& last = world.create("last");
    first.add<Quiet>().calls = &calls;
    auto& a = hidden.add<Loud>();
    a.calls = &calls, a.name = "hidden";
    auto& b = last.add<Loud>();
    b.calls = &calls, b.name = "last";
    first.setActive(false);
    world.stepFrames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"last", "last", "last"}));
    // Activating the parent starts the waiting child, which then runs before the later object.
    calls.clear();
    first.setActive(true);
    world.step(1.f / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"hidden", "last"}));
}

TEST(Behaviours, PointerHooksFollowTheHoveredObject) {
    World world;
    struct Pointer : BehaviourOf<Pointer> {
        int over = 0, down = 0, up = 0;
        void OnPointerOver() override { ++over; }
        void OnPointerDown() override { ++down; }
        void OnPointerUp() override { ++up; }
    };
    auto& o = world.create("o");
    auto& p = o.add<Pointer>();
    world.step(1.f / 60);
    world.input().setHoverOverride(o.self());
    world.input().pointerDown({10, 10});
    world.step(1.f / 60);
    world.input().pointerUp({10, 10});
    world.step(1.f / 60);
    world.input().clearHoverOverride();
    world.step(1.f / 60);
    // Over counts once for each of the two frames stepped with the hover set; the frames before
    // and after add nothing. Down and up count once each, in the frame after their input.
    EXPECT_EQ(p.over, 2);
    EXPECT_EQ(p.down, 1);
    EXPECT_EQ(p.up, 1);
}

TEST(Scenes, LoadNowDuringAFrameFallsBackToTheDeferredLoad) {
    LogCapture log;
    World world;
    // Two objects, so that the frame still has one to visit when the first asks for the load.
    // Replacing the scene at that moment would remove objects the frame is still walking.
    world.registerScene("a", [](World& w) {
        w.create("first").add<Counter>();
        w.create("second").add<Counter>();
    });
    world.registerScene("b", [](World& w) { w.create("fromB"); });
    world.loadSceneNow("a");
    struct LoadsInUpdate : BehaviourOf<LoadsInUpdate> {
        void Update() override { world().loadSceneNow("b"); }
    };
    world.find("first")->add<LoadsInUpdate>();
    world.step(1.f / 60);  // starts the behaviour
    world.step(1.f / 60);  // its Update asks for the load while "second" is still to run
    EXPECT_EQ(world.sceneName(), "b");
    EXPECT_NE(world.find("fromB"), nullptr);
    // One error for the one Update that asked: the load at the end of that frame removed the
    // behaviour along with its scene.
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("use loadScene"), std::string::npos);
}

TEST(Objects, FindersAgreeThatAnObjectDestroyedThisFrameIsGone) {
    World world;
    auto& o = world.create("tile");
    o.tag = "hex";
    o.add<Counter>();
    world.destroy(o);
    // Unlike a child of a destroyed object, the object passed to destroy() is hidden from all four
    // finders at once, with no step between.
    EXPECT_EQ(world.find("tile"), nullptr);
    EXPECT_TRUE(world.findWithTag("hex").empty());
    EXPECT_EQ(world.findBehaviour<Counter>(), nullptr);
    EXPECT_TRUE(world.findBehaviours<Counter>().empty());
}
