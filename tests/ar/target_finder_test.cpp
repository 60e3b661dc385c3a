// The matching on the real frame worker: it learns the target once, matches only frames handed
// to it (the newest of those that waited while the worker was busy), hands every answer back,
// and goes cleanly while a match is under way. Run under ThreadSanitizer (label "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "backends/camera/thread_frame_worker.hpp"
#include "backends/opencv/orb_matching.hpp"
#include "target_views.hpp"
#include "trigger/target_finder.hpp"

namespace kest {
namespace {

using trigger::FrameMatch;
using trigger::TargetFinder;

// Answers on the worker; the test reads them after waiting.
struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::string learntError = "(none yet)";
    std::vector<FrameMatch> matches;

    TargetFinder::Callbacks callbacks() {
        return {.learnt = [this](std::string e) { update([&] { learntError = std::move(e); }); },
                .matched = [this](FrameMatch m) { update([&] { matches.push_back(std::move(m)); }); }};
    }
    template <class F>
    void update(F f) {
        {
            std::lock_guard lock(mutex);
            f();
        }
        changed.notify_all();
    }
    template <class P>
    bool waitFor(P done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), done);
    }
};

// A matcher that holds each find until the test lets it go, and tells which frame it saw by
// its width.
struct GatedMatching : platform::ImageMatching {
    std::mutex mutex;
    std::condition_variable opened;
    int gates = 0;
    std::atomic<int> calls{0};
    std::vector<int> widthsSeen;  // guarded by mutex

    struct Matcher : platform::TargetMatcher {
        GatedMatching& owner;
        explicit Matcher(GatedMatching& o) : owner(o) {}
        std::optional<platform::TargetCorners> find(platform::PixelView frame) override {
            std::unique_lock lock(owner.mutex);
            owner.widthsSeen.push_back(frame.width);
            ++owner.calls;
            owner.opened.wait(lock, [&] { return owner.gates > 0; });
            --owner.gates;
            return frame.width % 2 ? std::optional<platform::TargetCorners>(platform::TargetCorners{}) : std::nullopt;
        }
    };
    std::unique_ptr<platform::TargetMatcher> learn(platform::PixelView, std::string&) override {
        return std::make_unique<Matcher>(*this);
    }
    void open(int n) {
        {
            std::lock_guard lock(mutex);
            gates += n;
        }
        opened.notify_all();
    }
};

engine::PicturePtr frameOfWidth(int width) {
    return std::make_shared<engine::Picture>(
        engine::Picture{.width = width, .height = 4, .rgba = std::vector<std::uint8_t>(std::size_t(width) * 16, 0)});
}

TEST(TargetFinder, MatchesTheNewestWaitingFrameAndAnswersEachMatch) {
    GatedMatching matching;
    Answers answers;
    backends::ThreadFrameWorker worker;
    std::optional<TargetFinder> finder(std::in_place, worker, matching, frameOfWidth(8), answers.callbacks());
    ASSERT_TRUE(answers.waitFor([&] { return answers.learntError.empty(); }));
    finder->offer(frameOfWidth(11));
    while (matching.calls.load() < 1) std::this_thread::yield();
    // While the worker is busy with 11, three frames come; only the last is matched next.
    finder->offer(frameOfWidth(20));
    finder->offer(frameOfWidth(21));
    finder->offer(frameOfWidth(23));
    matching.open(2);
    ASSERT_TRUE(answers.waitFor([&] { return answers.matches.size() == 2; }));
    {
        std::lock_guard lock(answers.mutex);
        EXPECT_EQ(answers.matches[0].width, 11);
        EXPECT_TRUE(answers.matches[0].corners);
        EXPECT_EQ(answers.matches[1].width, 23);
    }

    // The finder goes while a match is under way: the worker ends it, and its answer is never
    // heard. A later job of the worker runs once that match has ended.
    finder->offer(frameOfWidth(31));
    while (matching.calls.load() < 3) std::this_thread::yield();
    finder.reset();
    matching.open(1);
    std::promise<void> after;
    worker.submit([&] { after.set_value(); });
    after.get_future().wait();
    std::lock_guard lock(answers.mutex);
    EXPECT_EQ(answers.matches.size(), 2u);
    std::lock_guard seen(matching.mutex);
    EXPECT_EQ(matching.widthsSeen, (std::vector<int>{11, 23, 31}));
}

TEST(TargetFinder, ATargetThatCannotBeLearntIsReportedAndNothingIsMatched) {
    backends::OrbMatching matching;
    Answers answers;
    backends::ThreadFrameWorker worker;
    TargetFinder finder(worker, matching, frameOfWidth(40), answers.callbacks());
    ASSERT_TRUE(answers.waitFor([&] { return answers.learntError != "(none yet)"; }));
    EXPECT_FALSE(answers.learntError.empty());
    finder.offer(frameOfWidth(40));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(answers.mutex);
    EXPECT_TRUE(answers.matches.empty());
}

TEST(TargetFinder, FindsTheRealTargetInFramesOfferedFromAnotherThread) {
    backends::OrbMatching matching;
    Answers answers;
    const auto target = std::make_shared<engine::Picture>(ar_pictures::makeTarget(ar_pictures::TargetKind::StallSign));
    const auto view = std::make_shared<engine::Picture>(ar_pictures::makeView(*target, {.scale = 0.6f, .tiltDegrees = 20}));
    const auto empty = std::make_shared<engine::Picture>(ar_pictures::makeScene(9, 1280, 720));
    backends::ThreadFrameWorker worker;
    TargetFinder finder(worker, matching, target, answers.callbacks());
    ASSERT_TRUE(answers.waitFor([&] { return answers.learntError.empty(); }));
    for (int i = 0; i < 6; ++i) {
        const std::size_t before = answers.matches.size();
        finder.offer(i % 2 ? empty : view);
        ASSERT_TRUE(answers.waitFor([&] { return answers.matches.size() > before; }));
    }
    std::lock_guard lock(answers.mutex);
    for (std::size_t i = 0; i < answers.matches.size(); ++i) EXPECT_EQ(bool(answers.matches[i].corners), i % 2 == 0) << i;
}

}  // namespace
}  // namespace kest
