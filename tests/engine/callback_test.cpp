// A service's answer from a thread of its own reaches the waiting task through the hand-over
// queue: in the next frame's drain, never on the answering thread, and never once the task
// has ended.
#include "engine/callback.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/world.hpp"

using namespace kest::engine;

namespace {

// A service that keeps each call's callback until the test answers it, and counts the calls
// dropped.
struct HeldService {
    std::vector<Done<std::string>> calls;
    int cancels = 0;
    Cancel call(Done<std::string> done) {
        calls.push_back(std::move(done));
        return [this] { ++cancels; };
    }
};

struct CallbackWorld : ::testing::Test {
    World world;
    SceneObject& owner = world.create("owner");
    HeldService service;
    std::vector<std::string> seen;

    Task<> ask() {
        auto start = [&](Done<std::string> done) { return service.call(std::move(done)); };
        seen.push_back(co_await callback<std::string>(start));
    }
};

TEST_F(CallbackWorld, AnAnswerFromAnotherThreadResumesTheTaskInTheDrainOfTheNextFrame) {
    struct Updater : BehaviourOf<Updater> {
        std::vector<std::string>* seen = nullptr;
        void Update() override { seen->push_back("update"); }
    };
    world.step(1.f / 60);
    owner.add<Updater>().seen = &seen;
    auto task = [](World& w, std::vector<std::string>& out) -> Task<> {
        const std::string greeting = "hello from the service thread";
        auto start = [greeting, &w](World& asked, Done<std::string> done) {
            EXPECT_EQ(&asked, &w);
            std::thread([&] { done(greeting); }).join();
        };
        out.push_back(co_await callback<std::string>(start));
    };
    owner.start(task(world, seen));
    EXPECT_TRUE(seen.empty()) << "handed over, not run on the answering thread";
    world.step(1.f / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"hello from the service thread", "update"}));
}

TEST_F(CallbackWorld, AnAnswerGivenWhileStartingStillWaitsForTheNextFrame) {
    auto task = [](std::vector<std::string>& out) -> Task<> {
        auto start = [](Done<std::string> done) { done("at once"); };
        out.push_back(co_await callback<std::string>(start));
    };
    owner.start(task(seen));
    EXPECT_TRUE(seen.empty());
    world.step(1.f / 60);
    EXPECT_EQ(seen, std::vector<std::string>{"at once"});
}

TEST_F(CallbackWorld, ATaskThatEndsFirstCancelsItsCallOnceAndItsLateAnswerFindsNoOne) {
    owner.start(ask());
    ASSERT_EQ(service.calls.size(), 1u);
    world.destroy(owner);
    world.step(1.f / 60);
    EXPECT_EQ(service.cancels, 1);
    service.calls[0]("late");  // as a service racing the cancel might
    world.stepFrames(2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(service.cancels, 1);
}

TEST_F(CallbackWorld, AnAnsweredCallIsNotCancelledAndASecondAnswerIsDropped) {
    owner.start(ask());
    service.calls[0]("first");
    service.calls[0]("second");
    world.stepFrames(2);
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    EXPECT_EQ(service.cancels, 0);
}

}  // namespace
