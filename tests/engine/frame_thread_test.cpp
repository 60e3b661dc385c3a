// A World's scenes and objects are touched on the thread that made it; another thread is
// refused loudly and pointed at the hand-over queue.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/awaitables.hpp"
#include "engine/world.hpp"

using namespace kest::engine;

namespace {

// Never gets to run in this file: the one call that would start it comes from the wrong thread and
// is refused.
Task<> idle() { co_await nextFrame(); }

struct OffThreadCall {
    const char* name;
    std::function<void(World&, SceneObject&)> call;
};

// What the call threw on another thread; empty when it threw nothing.
std::string refusalOffThread(World& world, SceneObject& object, const OffThreadCall& c) {
    std::string message;
    // The exception has to be caught inside the thread, because one that leaves a thread's
    // function ends the program. join() returns before message is read, so the string needs no
    // lock.
    std::thread([&] {
        try {
            c.call(world, object);
        } catch (const std::logic_error& e) {
            message = e.what();
        }
    }).join();
    return message;
}

TEST(FrameThread, OtherThreadsAreRefusedAndPointedAtThePoster) {
    World world;
    world.registerScene("empty", [](World&) {});
    SceneObject& object = world.create("object");
    const OffThreadCall calls[] = {
        {"World::create", [](World& w, SceneObject&) { w.create("late"); }},
        {"World::destroy", [](World& w, SceneObject& o) { w.destroy(o); }},
        {"World::loadScene", [](World& w, SceneObject&) { w.loadScene("empty"); }},
        {"SceneObject::start", [](World&, SceneObject& o) { o.start(idle()); }},
        {"SceneObject::send", [](World&, SceneObject& o) { o.send("Hit"); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        const std::string message = refusalOffThread(world, object, c);
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
        EXPECT_NE(message.find("world.poster()"), std::string::npos) << message;
    }
    // Destroying and loading take effect at the end of a frame, so only after a step can the
    // checks below tell a refused call from one that was merely waiting.
    world.step(1.f / 60);
    EXPECT_EQ(world.find("late"), nullptr);
    EXPECT_EQ(world.find("object"), &object);
    EXPECT_EQ(object.taskCount(), 0u);
    EXPECT_EQ(world.sceneName(), "");
}

TEST(FrameThread, WorkPostedFromAnotherThreadRunsInTheNextFrame) {
    World world;
    // poster() is called in the capture, still on the world's own thread; only the copy of what it
    // returned is used on the other one. The inner work then runs inside step(), where create() is
    // allowed.
    std::thread([post = world.poster(), &world] { post([&world] { world.create("posted"); }); }).join();
    EXPECT_EQ(world.find("posted"), nullptr);
    world.step(1.f / 60);
    EXPECT_NE(world.find("posted"), nullptr);
}

}  // namespace
