/*
 * Fills the mission tile by named messages and then picks one of three states for its countdown
 * line: ended, not yet joinable, or counting down. Start reads the selected mission from
 * GameManager, compares its times with the local wall clock and launches up to two frame tasks.
 * Countdown ticks until the start time and then moves the stage to Mission. ChangeBackground loads
 * the picture, leaves it in GameManager for the question scene and fades it in here.
 */
#include "hex/mission_manager.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "helpers/color_extensions.hpp"
#include "helpers/cross_fade.hpp"
#include "hex/time_left.hpp"
#include "net/picture_fetch.hpp"

namespace kest::hex {

using engine::Task;
using flow::GameManager;

namespace {

// An unreadable time is logged with what takes its place. Server data, not a fault of ours:
// a plain log line.
std::optional<LocalDateTime> readTime(const std::string& text, const char* which, const char* instead) {
    auto time = parseLocalDateTime(text);
    if (!time) logLine(std::string("MissionManager: cannot read the ") + which + " time \"" + text + "\"; " + instead);
    return time;
}

}  // namespace

void MissionManager::Start() {
    GameManager& gm = GameManager::Instance(world());
    gm.msnAnswer.clear();
    const net::mission msn = gm.msnInfo.value_or(net::mission{});
    tellTile("SetTopic", msn.msn_name);
    tellTile("SetDescription", msn.msn_content);
    tellTile("SetCountDown", std::string());

    // An unreadable colour text leaves the tile as it is.
    if (auto c = helpers::ColorExtensions::ParseColor(gm.actInfo ? gm.actInfo->act_icon : std::string()))
        tellTile("SetColor", engine::Color{c->r, c->g, c->b, 0.7f});

    // An unreadable end time becomes year 1, so the difference below is hugely negative and the
    // tile shows "end". An end time equal to now still counts as open.
    endTime = readTime(msn.msn_end_time, "end", "the mission counts as ended").value_or(earliestDateTime());
    nowTime = toLocal(world().now());
    if (static_cast<float>(secondsBetween(nowTime, endTime)) < 0) {
        tellTile("SetCountDown", "end");
    } else if (gm.firstMsnDone == 0 && gm.selectMsnId != gm.firstMsnId) {
        tellTile("SetCountDown", "notjoin");  // the activity's first mission gates the others
    } else if (auto begin = readTime(msn.msn_start_time, "start", "no countdown")) {
        beginTime = *begin;
        object().start(Countdown());
    }

    showLevelPanel(world());
    if (!msn.msn_image.empty()) {
        // Cleared before the fetch, so that a slow or failed load cannot leave the previous
        // mission's picture for BoardKeeper::Start to show.
        gm.msnBgImage = nullptr;
        object().start(ChangeBackground());
    }
}

void MissionManager::BackToActivity() { GameManager::Instance(world()).SelectActivity(); }

void MissionManager::tellTile(const char* message, const engine::Arg& arg) {
    if (auto* tile = missionHex.get()) tile->send(message, arg);
    else logError(std::string("MissionManager: no mission tile for ") + message);
}

// Each pass reads the clock again instead of subtracting a second, so late frames do not add up to
// a drift. With 3725 s left the tile shows "01:02:05". A mission that has already begun leaves the
// loop on the first pass, without a wait.
Task<> MissionManager::Countdown() {
    for (;;) {
        nowTime = toLocal(world().now());
        const double left = secondsBetween(nowTime, beginTime);
        const TimeLeft parts = timeLeftOf(left);
        timeHour = parts.hours;
        timeMin = parts.minutes;
        timeSec = parts.seconds;
        if (!(static_cast<float>(left) > 0)) break;
        tellTile("SetCountDown", clockText(parts));
        co_await engine::seconds(1.0);
    }
    GameManager::Instance(world()).state = flow::KestState::Mission;
    tellTile("SetCountDown", "begin");
}

Task<> MissionManager::ChangeBackground() {
    GameManager& gm = GameManager::Instance(world());
    const std::string url = gm.msnInfo ? gm.msnInfo->msn_image : std::string();
    logLine("image url: <" + url + ">");
    auto picture = co_await net::fetchPicture(url, "MissionManager: the mission picture");
    if (!picture) co_return;
    newBg = picture;
    // Stored before the panel is looked up, so the question scene gets the picture even when there
    // is no panel here to fade.
    GameManager::Instance(world()).msnBgImage = picture;
    engine::SceneObject* panel = world().find("MissionPanel");
    bgImage = panel ? panel->ref<engine::Image>() : engine::Ref<engine::Image>{};
    if (bgImage) object().start(helpers::crossFade(world(), bgImage, newBg, fadeTime));
}

}  // namespace kest::hex
