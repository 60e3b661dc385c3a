/*
 * Runs coroutine tasks on a world frame by frame and checks when they resume, how they end and
 * what stops them. A task runs up to its first wait inside owner.start() and moves on inside
 * world.step(), so a test counts one run for the start and one more for a frame in which the wait
 * is due. Results come back through locals captured by reference, which must outlive the task's
 * last run.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/awaitables.hpp"
#include "engine/world.hpp"
#include "support/fake_http.hpp"
#include "support/log_capture.hpp"

using namespace kest::engine;
namespace platform = kest::platform;
using kest::testing::FakeHttp;
using kest::testing::LogCapture;

namespace {

struct TaskWorld : ::testing::Test {
    // Destroyed in reverse order: world keeps a pointer to fakeHttp, so fakeHttp must be declared
    // before it; owner comes from world and is declared after it.
    FakeHttp fakeHttp;
    World world{Services{.http = &fakeHttp}};
    SceneObject& owner = world.create("owner");
};

platform::HttpRequest get(std::string url) {
    platform::HttpRequest r;
    r.url = std::move(url);
    return r;
}

// Never returns by itself; stopping it or destroying its owner ends it. The first increment
// happens inside start(), so after n steps the count is n + 1.
Task<> countFrames(int& frames) {
    for (;;) {
        ++frames;
        co_await nextFrame();
    }
}

}  // namespace

TEST_F(TaskWorld, FirstStepRunsInsideStart) {
    int steps = 0;
    // A lambda coroutine finds its captures in the lambda object, not in its own frame. The lambda
    // needs a name to stay alive across the wait; with a temporary, the second ++steps would go
    // through a dead object.
    auto task = [&]() -> Task<> {
        ++steps;
        co_await nextFrame();
        ++steps;
    };
    owner.start(task());
    EXPECT_EQ(steps, 1);
    world.step(1.f / 60);
    EXPECT_EQ(steps, 2);
    world.step(1.f / 60);
    EXPECT_EQ(owner.taskCount(), 0u);
}

TEST_F(TaskWorld, SecondsCountFrameTime) {
    bool woke = false;
    auto task = [&]() -> Task<> {
        co_await seconds(2);
        woke = true;
    };
    owner.start(task());
    // At 60 frames a second 119 frames make about 1.98 s, short of 2 s; the 120th reaches it.
    world.stepFrames(119);
    EXPECT_FALSE(woke);
    world.step(1.f / 60);
    EXPECT_TRUE(woke);
}

TEST_F(TaskWorld, EndOfFrameRunsBeforeTheNextFrame) {
    std::vector<std::string> order;
    struct Updater : BehaviourOf<Updater> {
        std::vector<std::string>* order = nullptr;
        void Update() override { order->push_back("update"); }
    };
    owner.add<Updater>().order = &order;
    auto task = [&]() -> Task<> {
        co_await endOfFrame();
        order.push_back("end of frame");
    };
    // The task does not exist yet, so this step gives one "update" alone. The next step shows the
    // order inside a single frame.
    world.step(1.f / 60);
    owner.start(task());
    world.step(1.f / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "update", "end of frame"}));
}

TEST_F(TaskWorld, UntilWaitsForItsCondition) {
    bool flag = false, done = false;
    auto task = [&]() -> Task<> {
        co_await until([&] { return flag; });
        done = true;
    };
    owner.start(task());
    world.stepFrames(5);
    EXPECT_FALSE(done);
    flag = true;
    world.step(1.f / 60);
    EXPECT_TRUE(done);
}

// A wait that is not due yet keeps its place ahead of one that was resumed and waits again,
// so that when both are due they resume in the order they first waited.
TEST_F(TaskWorld, AWaitNotYetDueStaysAheadOfOneThatWaitsAgain) {
    std::string order;
    auto later = [&]() -> Task<> {
        co_await seconds(0.04);  // due in the third frame
        order += 'L';
    };
    auto everyFrame = [&]() -> Task<> {
        for (;;) {
            // Even a zero wait must suspend until the next frame, or this loop would never give
            // control back to start().
            co_await seconds(0);
            order += 'E';
        }
    };
    owner.start(later());
    owner.start(everyFrame());
    // Frames end at 0.017, 0.033 and 0.05 s, so the 0.04 s wait is due in the third. Its L then
    // comes before that frame's E, since it has waited from the start.
    world.stepFrames(3);
    EXPECT_EQ(order, "EELE");
}

TEST_F(TaskWorld, HttpAnswerResumesInTheFrameLoop) {
    std::string body;
    auto task = [&]() -> Task<> {
        platform::HttpRequest request{.url = "http://x/a"};
        auto r = co_await http(std::move(request));
        body = r.body;
    };
    owner.start(task());
    ASSERT_EQ(fakeHttp.sent.size(), 1u);
    fakeHttp.answerLast(FakeHttp::ok("hello"));
    EXPECT_EQ(body, "");  // handed over, not run on the answering thread
    world.step(1.f / 60);
    EXPECT_EQ(body, "hello");
}

// The owner goes while its task waits: the task's frame is gone and nothing runs later.
namespace {
enum class Wait { http, seconds, nextFrame, until };
const char* nameOf(Wait w) {
    switch (w) {
        case Wait::http: return "http";
        case Wait::seconds: return "seconds";
        case Wait::nextFrame: return "nextFrame";
        case Wait::until: return "until";
    }
    return "?";
}
void PrintTo(Wait w, std::ostream* os) { *os << nameOf(w); }
}  // namespace

class OwnerDestroyed : public TaskWorld, public ::testing::WithParamInterface<Wait> {};

TEST_P(OwnerDestroyed, WhileItsTaskWaits) {
    int resumes = 0;
    auto task = [&](Wait kind) -> Task<> {
        for (;;) {
            if (kind == Wait::http) (void)co_await http(get("http://x/late"));
            if (kind == Wait::seconds) co_await seconds(1);
            if (kind == Wait::nextFrame) co_await nextFrame();
            // An already true condition must suspend too, or the loop would keep start() from
            // returning.
            if (kind == Wait::until) co_await until([] { return true; });
            ++resumes;
        }
    };
    owner.start(task(GetParam()));
    world.destroy(owner);
    world.step(1.f / 60);  // removal at the end of this frame
    // The owner goes at the end of the step above, so a task may still resume once in it; the
    // count is taken after that. Two more seconds then outlast the one-second wait.
    int before = resumes;
    if (GetParam() == Wait::http) {
        EXPECT_TRUE(fakeHttp.sent.back().cancelled);
        fakeHttp.sent.back().done(FakeHttp::ok("late"));  // as a backend racing the cancel might
    }
    world.stepSeconds(2);
    EXPECT_EQ(resumes, before);
    EXPECT_EQ(world.find("owner"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Waits, OwnerDestroyed, ::testing::Values(Wait::http, Wait::seconds, Wait::nextFrame, Wait::until),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_F(TaskWorld, LateHttpAnswerAfterOwnerGoneIsDropped) {
    bool resumed = false;
    auto task = [&]() -> Task<> {
        (void)co_await http(get("http://x/slow"));
        resumed = true;
    };
    auto& other = world.create("other");
    other.start(task());
    // The answer is already queued when the owner goes away.
    fakeHttp.sent.back().done(FakeHttp::ok("x"));
    world.destroy(other);
    world.step(1.f / 60);  // drain runs before removal: the task still gets it this frame
    EXPECT_TRUE(resumed);

    resumed = false;
    auto& third = world.create("third");
    third.start(task());
    world.destroy(third);
    world.step(1.f / 60);
    fakeHttp.sent.back().done(FakeHttp::ok("y"));  // ignoring cancel, as a racing backend might
    world.step(1.f / 60);
    EXPECT_FALSE(resumed);
}

TEST_F(TaskWorld, ExceptionEndsOnlyItsTaskAndNamesTheOwner) {
    LogCapture log;
    int frames = 0;
    owner.start(countFrames(frames));
    auto failing = []() -> Task<> {
        co_await nextFrame();
        throw std::runtime_error("not JSON");
    };
    owner.start(failing());
    world.stepFrames(3);
    // One run in start() and three steps make 4, although the other task threw in the first step.
    // The one task left is countFrames.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(owner.taskCount(), 1u);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("owner"), std::string::npos);
    EXPECT_NE(log.errors()[0].find("not JSON"), std::string::npos);
}

TEST_F(TaskWorld, NestedTaskReturnsItsValueAndException) {
    auto inner = [](int v) -> Task<int> {
        co_await nextFrame();
        if (v < 0) throw std::runtime_error("negative");
        co_return v * 2;
    };
    int got = 0;
    std::string caught;
    auto outer = [&]() -> Task<> {
        got = co_await inner(21);
        try {
            (void)co_await inner(-1);
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    owner.start(outer());
    // inner(21) gives 42 after its frame, then inner(-1) throws after its own. The exception
    // passes through co_await into outer's catch, so outer ends normally.
    world.stepFrames(3);
    EXPECT_EQ(got, 42);
    EXPECT_EQ(caught, "negative");
}

TEST_F(TaskWorld, StoppedTaskNeverResumes) {
    int frames = 0;
    auto handle = owner.start(countFrames(frames));
    world.stepFrames(2);
    owner.stop(handle);
    world.stepFrames(2);
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(handle.running());
    EXPECT_EQ(owner.taskCount(), 0u);
}

TEST_F(TaskWorld, AwaitingATaskWithoutCoroutineThrowsBrokenPromise) {
    auto inner = []() -> Task<int> { co_return 1; };
    int caught = 0;
    auto outer = [&]() -> Task<> {
        Task<int> empty;
        Task<int> full = inner();
        Task<int> moved = std::move(full);
        // empty never had a coroutine and full gave its own to moved, so both awaits throw. No
        // frame wait is involved, so the whole task is over inside start().
        for (Task<int>* t : {&empty, &full}) {
            try {
                (void)co_await std::move(*t);
            } catch (const BrokenPromise&) {
                ++caught;
            }
        }
        // EXPECT, as a failing ASSERT uses a plain return, which a coroutine may not contain.
        EXPECT_EQ(co_await std::move(moved), 1);
    };
    owner.start(outer());
    EXPECT_EQ(caught, 2);
}
