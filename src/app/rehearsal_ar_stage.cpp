// The AR trigger of a rehearsed mission: the camera is shown the trigger's own target picture,
// as an attendee would aim at it, and the clip of an "ar_video" trigger plays until its first
// frame shows, then is skipped. Only without a target picture is "繼續" pressed, and that is
// named in the report.
#include "app/rehearsal_player.hpp"
#include "app/rehearsal_problems.hpp"
#include "backends/camera/picture_camera.hpp"
#include "flow/game_manager.hpp"
#include "helpers/picture_resource.hpp"
#include "net/picture_fetch.hpp"
#include "trigger/ar_trigger.hpp"

namespace kest::app {

using engine::Task;
using trigger::ArTrigger;

namespace {

// Seconds the screen is given to find the target it is shown (its own patience is 30).
constexpr double kRecognition = 40;
// Seconds a clip is given to show its first frame.
constexpr double kClipStart = 10;

bool shown(engine::World& w, const char* name) {
    engine::SceneObject* o = w.find(name);
    auto* e = o ? o->get<engine::Element>() : nullptr;
    return e && e->enabled;
}

ArTrigger* arScreen(engine::World& w) {
    engine::SceneObject* o = w.find("ArTrigger");
    return o ? o->get<ArTrigger>() : nullptr;
}

// The text of the screen's message line.
std::string message(engine::World& w) {
    engine::SceneObject* o = w.find("MsgText");
    auto* t = o ? o->get<engine::Text>() : nullptr;
    return t ? t->text : std::string();
}

}  // namespace

Task<> RehearsalPlayer::tapShown(DriverHands& hands, const char* name) {
    if (shown(world(), name)) co_await hands.tap(*world().find(name));
}

Task<engine::PicturePtr> RehearsalPlayer::TargetPicture(const std::string& marker) {
    if (marker.empty()) {
        playing_->found.push_back({"AR 觸發沒有目標圖片：參加者只能按「繼續」略過辨識", false});
        co_return nullptr;
    }
    // Not a conditional expression: g++ 12 mishandles a co_await inside one.
    engine::PicturePtr target;
    if (marker.starts_with("http://") || marker.starts_with("https://"))
        target = co_await net::fetchPicture(marker, "rehearsal AR target");
    else
        target = helpers::loadPictureResource(world(), "markers/" + marker);
    if (!target)
        playing_->found.push_back(
            {"AR 目標圖片無法載入：" + shownAddress(marker) + "，參加者只能按「繼續」略過辨識", false});
    co_return target;
}

Task<bool> RehearsalPlayer::PlayArTrigger(DriverHands& hands, const net::trigger& first) {
    engine::World& w = world();
    auto* camera = dynamic_cast<backends::PictureCamera*>(w.services().camera);
    if (!camera) {
        fail("排練沒有圖片相機，AR 觸發看不到目標圖片");
        co_return false;
    }
    engine::PicturePtr target = co_await TargetPicture(first.tgr_content.marker);
    if (target) camera->showPicture(target);
    std::function<bool()> settled = [&w] {
        ArTrigger* ar = arScreen(w);
        return !ar || ar->phase() != ArTrigger::Phase::Looking || shown(w, "ContinueButton");
    };
    const bool moved = co_await Reach(settled, kRecognition);
    camera->showPicture(nullptr);  // the next trigger must not see this picture
    if (!moved) {
        fail("AR 觸發 " + std::to_string(int(kRecognition)) + " 秒內沒有認出目標圖片，也沒有提供「繼續」");
        co_return false;
    }
    if (ArTrigger* ar = arScreen(w); ar && ar->phase() == ArTrigger::Phase::Looking) {
        // The screen offers "繼續": for a target it was shown, that is a fault of the target.
        if (target)
            playing_->found.push_back({"AR 觸發認不出自己的目標圖片（畫面說：" + message(w) + "），排練按了「繼續」", false});
        co_await tapShown(hands, "ContinueButton");
    }
    if (first.tgr_type != net::TriggerKind::ArVideo) co_return true;

    std::function<bool()> clipOrNot = [&w] {
        ArTrigger* ar = arScreen(w);
        return !ar || ar->phase() == ArTrigger::Phase::Clip || ar->phase() == ArTrigger::Phase::ClipFailed ||
               ar->phase() == ArTrigger::Phase::Left;
    };
    if (!co_await Reach(clipOrNot, kClipStart)) {
        fail("AR 影片沒有開始播放");
        co_return false;
    }
    ArTrigger* ar = arScreen(w);
    if (ar && ar->phase() == ArTrigger::Phase::ClipFailed) {
        playing_->found.push_back({"AR 影片無法播放：參加者只能按「繼續」略過影片", false});
        co_await tapShown(hands, "ContinueButton");
    } else if (ar && ar->phase() == ArTrigger::Phase::Clip) {
        std::function<bool()> playing = [&w] {
            ArTrigger* ar = arScreen(w);
            return !ar || ar->phase() != ArTrigger::Phase::Clip || shown(w, "ClipView");
        };
        if (!co_await Reach(playing, kClipStart))
            playing_->found.push_back({"AR 影片 " + std::to_string(int(kClipStart)) + " 秒內沒有畫面，排練略過了它", false});
        co_await tapShown(hands, "SkipButton");
    }
    co_return true;
}

}  // namespace kest::app
