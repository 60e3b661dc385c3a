/*
 * Runs the trigger screen as a small state machine: Looking, then Found, then possibly Clip, and
 * finally Left. While looking, each GUI pass hands a new camera frame to the finder, whose results
 * return to Learnt and Matched on the frame loop and are timed there. Whatever goes wrong ends in
 * OfferContinue, so the attendee is not left stuck. Two coroutines, the target's loading and the
 * patience timer, run beside this, so the methods check the phase before they act.
 */
#include "trigger/ar_trigger.hpp"

#include "engine/awaitables.hpp"
#include "engine/frame_callback.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "helpers/picture_resource.hpp"
#include "net/picture_fetch.hpp"
#include "platform/image_matcher.hpp"
#include "platform/system.hpp"

namespace kest::trigger {
namespace {

using engine::Task;

// Seen this long without a gap counts as found; a gap longer than kGap starts the count again
// (a frame now and then without enough features is normal at a slant).
constexpr double kSteady = 1.0;
constexpr double kGap = 0.35;
// Counted from the start of the screen, so the time spent loading and learning the target is
// included.
constexpr double kPatience = 30;
constexpr double kFoundShown = 1.0;

constexpr const char* kNoCamera = "找不到相機，請按「繼續」";
constexpr const char* kNoTarget = "無法載入任務的目標圖片，請按「繼續」";
constexpr const char* kNotLearnt = "任務的目標圖片無法辨識，請按「繼續」";
constexpr const char* kNoMatching = "這裡無法辨識目標圖片，請更新應用程式或呼叫技術支援。請按「繼續」跳過這一步";
constexpr const char* kTooLong = "還找不到嗎？可以按「繼續」";
constexpr const char* kFound = "找到了！";
constexpr const char* kClipFailed = "影片無法播放，請按「繼續」";

bool isAddress(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// Without a trigger the content is a default one, whose empty marker and video the callers treat
// as "none named".
net::triggerContent firstTriggerContent(engine::World& world) {
    const net::trigger* first = flow::GameManager::Instance(world).firstTrigger();
    return first ? first->tgr_content : net::triggerContent{};
}

}  // namespace

void ArTrigger::Start() {
    // The matching's libraries load while the camera opens and the target picture comes.
    if (auto* matching = world().services().imageMatching) matching->prepare();
    const auto& settings = world().settings();
    // Without a camera neither coroutine starts. The phase stays Looking, so Continue still leads
    // to the clip on the screen that has one.
    if (!camera_.open(world(), settings.screenWidth, settings.screenHeight)) {
        OfferContinue(kNoCamera, "no camera");
        return;
    }
    object().start(LoadTarget());
    object().start(Patience());
}

void ArTrigger::OnDestroy() {
    camera_.stop();
    finder_.reset();
    clip_.reset();
}

void ArTrigger::OnGUI() {
    // Leaving Looking goes with dropping the finder, so this test also protects the use of finder_
    // below.
    if (phase_ != Phase::Looking) return;
    // The empty handler means that frames are shown but not searched for codes.
    camera_.scanStep(preview.get(), {});
    const engine::PicturePtr& frame = camera_.frame();
    // Each camera frame is a new Picture, so a different pointer means a new frame. Holding the
    // last one in offered_ also keeps its address from being reused by the next.
    if (finderReady_ && frame && frame != offered_) {
        offered_ = frame;
        finder_->offer(frame);
    }
}

Task<> ArTrigger::LoadTarget() {
    // A copy, because the coroutine may be suspended during the fetch.
    const std::string marker = firstTriggerContent(world()).marker;
    if (marker.empty()) {
        logLine("AR: the trigger names no target picture; the continue control is offered");
        OfferContinue(kNoTarget, "no target picture");
        co_return;
    }
    // Not a conditional expression: g++ 12 mishandles a co_await inside one.
    engine::PicturePtr target;
    if (isAddress(marker)) target = co_await net::fetchPicture(marker, "AR target");
    else target = helpers::loadPictureResource(world(), "markers/" + marker);
    if (!target) {
        logLine("AR: no target picture from " + marker + "; the continue control is offered");
        OfferContinue(kNoTarget, "the target picture did not load");
        co_return;
    }
    auto* matching = world().services().imageMatching;
    if (!matching) {
        logLine("AR: no image matching here; the continue control is offered");
        OfferContinue(kNotLearnt, "no image matching");
        co_return;
    }
    auto* worker = world().services().frameWorker;
    if (!worker) {
        logLine("AR: no frame worker here; the continue control is offered");
        OfferContinue(kNotLearnt, "no frame worker");
        co_return;
    }
    // The callbacks are wrapped to run on the frame loop, so Learnt and Matched can use the phase
    // and the elements without a lock.
    finder_ = std::make_shared<TargetFinder>(
        *worker, *matching, std::move(target),
        TargetFinder::Callbacks{.learnt = engine::onFrameLoop(*this, &ArTrigger::Learnt),
                                .matched = engine::onFrameLoop(*this, &ArTrigger::Matched)});
}

Task<> ArTrigger::Patience() {
    co_await engine::seconds(kPatience);
    // A reason already set means that the control was offered for another cause, whose message
    // must not be replaced by "not found yet".
    if (phase_ != Phase::Looking || !continueReason_.empty()) co_return;
    logLine("AR: the target was not found in " + std::to_string(int(kPatience)) + " s; the continue control is offered");
    OfferContinue(kTooLong, "not found in time");
}

void ArTrigger::Learnt(std::string error) {
    // Separates missing libraries, which no picture could help, from a picture that cannot be
    // learnt; each has its own message. The service is not null here, since LoadTarget checks it
    // before making the finder.
    if (!error.empty() && world().services().imageMatching->missing()) {
        logLine("AR: no image matching here (" + error + "); the continue control is offered");
        OfferContinue(kNoMatching, "no image matching");
        finder_.reset();
        return;
    }
    if (!error.empty()) {
        logLine("AR: the target picture cannot be used: " + error + "; the continue control is offered");
        OfferContinue(kNotLearnt, "the target picture cannot be used");
        finder_.reset();
        return;
    }
    logLine("AR: looking for the target");
    // Only now does OnGUI begin to offer frames.
    finderReady_ = true;
}

void ArTrigger::Matched(FrameMatch match) {
    // A result that was still on its way when the phase changed is dropped.
    if (phase_ != Phase::Looking) return;
    const double now = world().time();
    // A result without a size counts as a miss too, which keeps the divisions below from dividing
    // by zero.
    if (!match.corners || match.width <= 0 || match.height <= 0) {
        // A short miss changes nothing. Last seen at 2.0, a miss at 2.3 keeps the count and the
        // outline, while one at 2.4 clears both.
        if (now - lastSeen_ > kGap) {
            steadySince_ = -1;
            HideOutline();
        }
        return;
    }
    // The gap is tested here again because results can be far apart with no miss reported between
    // them: seen at 2.0 and next at 2.5, the count restarts at 2.5.
    if (steadySince_ < 0 || now - lastSeen_ > kGap) steadySince_ = now;
    lastSeen_ = now;
    if (auto* outline = targetOutline.get()) {
        outline->corners.clear();
        // Pixels become fractions of the frame: x = 320 in a frame 640 wide gives 0.5, whatever
        // size the preview has on screen.
        for (const auto& p : match.corners->points)
            outline->corners.push_back({p[0] / float(match.width), p[1] / float(match.height)});
        outline->enabled = true;
    }
    // With a count begun at 5.0 and no gap over 0.35 s, the first sighting at or after 6.0
    // completes it.
    if (now - steadySince_ >= kSteady) Found();
}

void ArTrigger::HideOutline() {
    if (auto* outline = targetOutline.get()) outline->enabled = false;
}

void ArTrigger::Found() {
    // Set first, so that further matches and the patience timer find the search over.
    phase_ = Phase::Found;
    logLine("AR: target found");
    camera_.stop();
    finder_.reset();
    if (auto* m = msgText.get()) {
        m->text = kFound;
        m->enabled = true;
    }
    // It may have been offered while looking. A press in this phase would go straight to Leave and
    // miss the clip.
    if (auto* b = continueButton.get()) b->enabled = false;
    object().start(AfterFound());
}

Task<> ArTrigger::AfterFound() {
    co_await engine::seconds(kFoundShown);
    // If Back was pressed during the wait, the phase is Left and GoOn does nothing.
    GoOn();
}

// Leaves the phase alone, so the search goes on while the control is shown and the target can
// still be found. A later call replaces both message and reason.
void ArTrigger::OfferContinue(std::string message, std::string reason) {
    continueReason_ = std::move(reason);
    if (auto* m = msgText.get()) {
        m->text = std::move(message);
        m->enabled = true;
    }
    if (auto* b = continueButton.get()) b->enabled = true;
}

void ArTrigger::Continue() {
    if (phase_ == Phase::Left) return;
    logLine("AR: going on without the target (" + continueReason_ + ")");
    // From Looking, only the search is passed over and the clip still plays where there is one.
    // After a failed clip, the next step is the keeper.
    if (phase_ == Phase::Looking) GoOn();
    else Leave();
}

void ArTrigger::GoOn() {
    if (phase_ == Phase::Left) return;
    if (playsClip && phase_ != Phase::ClipFailed) StartClip();
    else Leave();
}

// Ends the search and clears the screen before anything can fail, because ClipFailed shows the
// message and the continue control again.
void ArTrigger::StartClip() {
    phase_ = Phase::Clip;
    camera_.stop();
    finder_.reset();
    // The casts give the list one element type; a reference that is gone becomes null and is
    // passed over.
    for (auto* e : {static_cast<engine::Element*>(preview.get()), static_cast<engine::Element*>(targetOutline.get()),
                    static_cast<engine::Element*>(aimFrame.get()), static_cast<engine::Element*>(hint.get()),
                    static_cast<engine::Element*>(msgText.get()), static_cast<engine::Element*>(continueButton.get())})
        if (e) e->enabled = false;
    const std::string video = firstTriggerContent(world()).video;
    if (video.empty()) {
        ClipFailed("the trigger names no clip");
        return;
    }
    auto* player = world().services().videoPlayer;
    if (!player) {
        ClipFailed("no video player here");
        return;
    }
    // A full address is used as it stands, and a bare name is looked up under clips/ in the
    // shipped data. Without the system service the name goes to the player unchanged.
    const std::string address = isAddress(video) || !world().services().system
                                    ? video
                                    : (world().services().system->shippedDataPath() / "clips" / video).string();
    logLine("AR: playing the clip " + address);
    clip_ = player->play(address);
    playing_ = world().holdIo();  // the clip plays in real time
    if (auto* b = skipButton.get()) b->enabled = true;
}

void ArTrigger::Update() {
    if (phase_ != Phase::Clip || !clip_) return;
    // The state is read before the frame and acted on after it, so a frame that comes with the end
    // still reaches the view.
    const platform::ClipState state = clip_->state();
    if (std::optional<platform::VideoFrame> frame = clip_->takeFrame()) {
        if (auto* view = clipView.get()) {
            auto picture = std::make_shared<engine::Picture>();
            picture->width = frame->width;
            picture->height = frame->height;
            picture->rgba = std::move(frame->rgba);
            view->aspect = float(picture->width) / float(picture->height);
            view->picture = std::move(picture);
            view->enabled = true;
        }
    }
    // Released before the screen moves on, as a clip that is over no longer needs to hold the
    // clock.
    if (state == platform::ClipState::Ended || state == platform::ClipState::Failed) playing_.release();
    if (state == platform::ClipState::Ended) {
        logLine("AR: the clip ended");
        Leave();
    } else if (state == platform::ClipState::Failed) {
        ClipFailed(clip_->error());
    }
}

// Also called from StartClip before a clip exists. The new phase stops Update from polling and
// makes Skip do nothing.
void ArTrigger::ClipFailed(const std::string& why) {
    logError("AR: the clip cannot be played: " + why + "; the continue control is offered");
    phase_ = Phase::ClipFailed;
    clip_.reset();
    if (auto* b = skipButton.get()) b->enabled = false;
    if (auto* v = clipView.get()) v->enabled = false;
    OfferContinue(kClipFailed, "the clip cannot be played");
}

void ArTrigger::Skip() {
    if (phase_ != Phase::Clip) return;
    logLine("AR: the clip is skipped");
    Leave();
}

void ArTrigger::Leave() {
    // Left is final: Continue, GoOn and Skip test for it directly or by requiring another phase,
    // so a late press or timer cannot change the screen twice.
    phase_ = Phase::Left;
    clip_.reset();
    camera_.stop();
    flow::GameManager::Instance(world()).SelectKeeper();
}

// Works from any phase and returns to the activity instead of the keeper, with the trigger passed
// over.
void ArTrigger::Back() {
    phase_ = Phase::Left;
    clip_.reset();
    camera_.stop();
    finder_.reset();
    flow::GameManager::Instance(world()).SelectActivity();
}

}  // namespace kest::trigger
