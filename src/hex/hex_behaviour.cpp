/*
 * Drives a board tile through small frame tasks; the handles of the longer ones are kept, so that
 * a newer order can stop an older one. Setters fill in the tile, by direct call or by message
 * name. Start works out the line between the resting place and the start, and the approach and the
 * departure both run along it. Countdown texts go through SetCountDown, which holds back a new
 * text while the mission's results are unsettled and replays it afterwards. A tap reads the game's
 * navigation state and asks GameManager for the next screen.
 */
#include "hex/hex_behaviour.hpp"

#include "engine/awaitables.hpp"
#include "engine/glide.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "helpers/scene_parts.hpp"
#include "hex/time_left.hpp"
#include "net/requests.hpp"

namespace kest::hex {

using engine::Color;
using engine::SceneObject;
using engine::Task;
using engine::Vec3;
using flow::GameManager;
using flow::KestState;

namespace {

// How far off its place a tile placed by the scene waits while sent away.
constexpr float kParkingDistance = 6;

// Walks the whole subtree, so parts nested at any depth take the colour too.
void colourDrawables(SceneObject& object, Color col) {
    for (auto& b : object.behaviours())
        if (auto* drawable = dynamic_cast<engine::Drawable*>(b.get())) drawable->color = col;
    for (SceneObject* child : object.children()) colourDrawables(*child, col);
}

}  // namespace

// ---- setters

void HexBehaviour::SetTopic(const std::string& topic) { helpers::setText(topicText, topic); }

void HexBehaviour::SetTopicColor(Color col) {
    if (auto* t = topicText.get()) t->color = col;
}

void HexBehaviour::SetDescription(const std::string& desc) { helpers::setText(description, desc); }

void HexBehaviour::SetColor(Color col) {
    colourDrawables(object(), col);
    // Kept for SetCountDown, whose "begin" button takes a shade of it, so the colour has to be
    // given first.
    majorCol = col;
}

// A mission whose results wait for the server says so on its board tile from the start.
void HexBehaviour::SetMissionId(int mid) {
    missionId = mid;
    if (mid > 0 && net::Requests::Instance(world()).unsettled(net::missionGroup(mid))) {
        object().stop(settlingTask);
        // The text now on the line goes along, to be put back once the results have left.
        settlingTask = object().start(UntilResultsSettled(countdown.get() ? countdown.get()->text : std::string()));
    }
}

void HexBehaviour::SetCountDown(const std::string& timeleft) {
    // The latest text replaces the one being held: the old wait is stopped and a new one carries
    // this text, status words included, back here later.
    if (missionId > 0 && net::Requests::Instance(world()).unsettled(net::missionGroup(missionId))) {
        object().stop(settlingTask);
        settlingTask = object().start(UntilResultsSettled(timeleft));
        return;
    }
    if (timeleft == "begin") {
        helpers::hide(countDown);
        if (auto* button = beginButton.get()) {
            button->setActive(true);
            // A darker, less transparent shade of the tile: red 0.8 becomes 0.5, alpha 0.6 becomes
            // 0.9.
            if (auto* image = button->get<engine::Image>())
                image->color = {majorCol.r - 0.3f, majorCol.g - 0.3f, majorCol.b - 0.3f, majorCol.a + 0.3f};
        }
        return;
    }
    auto* line = countdown.get();
    if (!line) return;
    if (timeleft == "end") line->text = "任務期限已過";
    else if (timeleft == "notjoin") line->text = "請先完成：" + GameManager::Instance(world()).firstMsnTitle;
    else line->text = timeleft;
}

// Settles on the first standing that applies, in the order done, locked, ended, not yet open. A
// running countdown and an old padlock are cleared first, so that a repeated call starts afresh. A
// mission that is open leaves the line as it was.
void HexBehaviour::ShowStanding(const net::mission& msn) {
    const GameManager& gm = GameManager::Instance(world());
    object().stop(openingTask);
    helpers::hide(lockMark);
    if (msn.mem_complete_times > 0) {
        // The first mission done is the member screen's tile: nothing is left to do there.
        if (msn.msn_id != gm.firstMsnId) SetCountDown(kDoneText);
        return;
    }
    // Only the padlock: the panel names the mission to do first, and a small line over a tile's
    // mid-tone colour reads in neither black nor white.
    if (gm.firstMsnDone == 0 && msn.msn_id != gm.firstMsnId) {
        helpers::show(lockMark);
        return;
    }
    const LocalDateTime now = toLocal(world().now());
    // A date that does not parse skips its check, so a mission without a readable end does not
    // count as ended here.
    if (auto end = parseLocalDateTime(msn.msn_end_time); end && secondsBetween(now, *end) < 0) {
        SetCountDown("end");
        return;
    }
    if (auto begin = parseLocalDateTime(msn.msn_start_time); begin && secondsBetween(now, *begin) > 0)
        openingTask = object().start(CountDownToOpening(*begin));
}

Task<> HexBehaviour::CountDownToOpening(LocalDateTime begin) {
    for (;;) {
        // Taken from the clock on each round, so late wake-ups do not add up.
        const double left = secondsBetween(toLocal(world().now()), begin);
        if (!(left > 0)) break;
        SetCountDown(clockText(timeLeftOf(left)) + kOpensIn);
        co_await engine::seconds(1.0);
    }
    SetCountDown(std::string());  // open now: the panel counts no more
}

// Results of this mission wait for the server (or are unknown): the tile says so instead of
// its countdown, until they have left.
Task<> HexBehaviour::UntilResultsSettled(std::string timeleft) {
    helpers::show(countDown);
    helpers::setText(countdown, kSettlingText);
    logLine("tile of mission " + std::to_string(missionId) + ": " + kSettlingText + " (its results wait for the server)");
    const std::string group = net::missionGroup(missionId);
    while (net::Requests::Instance(world()).unsettled(group)) co_await engine::seconds(0.25);
    // The group is settled by now, so for the same mission this call passes the check that started
    // the wait.
    SetCountDown(timeleft);
}

// ---- actions

void HexBehaviour::FlyAway() { awayTask = object().start(MoveAway()); }

void HexBehaviour::Return() {
    if (!placedByScene) return;
    // Both motions are stopped first; otherwise the flight out and the flight back would pull on
    // the tile in the same frames.
    object().stop(awayTask);
    object().stop(moveTask);
    moveTask = object().start(MoveTowardsCenter(centerPos));
}
void HexBehaviour::Pressed() { object().start(MovePressed()); }
void HexBehaviour::Released() { object().start(MoveReleased()); }

// ---- hooks

void HexBehaviour::Start() {
    if (placedByScene) {
        // Already at its place; its way out and back runs straight out from the board's centre.
        centerDirec = Vec3{centerPos.x, 0, centerPos.z}.normalized();
        if (centerDirec.magnitude() < 0.5f) centerDirec = {0, 0, -1};
        // With centerPos (3, 0, 4) the direction is (0.6, 0, 0.8) and the parking place (6.6, 0,
        // 8.8).
        startPos = centerPos + centerDirec * kParkingDistance;
        return;
    }
    // A spawned tile starts wherever it was put, so centerPos has to be set before Start runs.
    startPos = object().position();
    centerDirec = (startPos - centerPos).normalized();
    moveTask = object().start(MoveTowardsCenter(centerPos));
}

void HexBehaviour::OnContact(SceneObject& other) {
    if (other.tag != "hex") return;
    logLine("hex contact: " + object().name + " with " + other.name);
    // Ends the approach where the tiles met; its last step onto centerPos is not carried out.
    object().stop(moveTask);
    rb = object().ref<engine::Body>();
    if (auto* body = rb.get()) {
        body->velocity = {};
        body->kinematic = true;
    }
}

void HexBehaviour::OnPointerOver() {
    auto& input = world().input();
    if (input.wentDown()) object().localPosition.y -= 0.1f;
    if (input.wentUp()) {
        object().localPosition.y += 0.1f;
        Tapped();
    }
}

void HexBehaviour::Tapped() {
    GameManager& gm = GameManager::Instance(world());
    // A back tile leads from the activity state to the main one, and from any other state to the
    // activity.
    if (missionId < 0) {
        logLine("select msnId " + std::to_string(missionId));
        if (gm.state == KestState::Activity) gm.SelectMain();
        else gm.SelectActivity();
        return;
    }
    logLine("select msnId >=0 " + std::to_string(missionId));
    switch (gm.state) {
        case KestState::Mission: StartTrigger(); break;
        case KestState::Activity: gm.SelectMission(missionId); break;
        case KestState::Main: gm.SelectActivity(activityId); break;
        case KestState::Redeem: gm.SelectUserInfo(); break;
        default: break;
    }
}

// The mission's first trigger decides the trigger scene.
void HexBehaviour::StartTrigger() {
    GameManager& gm = GameManager::Instance(world());
    const net::trigger* first = gm.firstTrigger();
    if (!first) return;
    switch (first->tgr_type.kind()) {
        case net::TriggerKind::Button: gm.SelectKeeper(); break;
        case net::TriggerKind::Ar: gm.SelectTrigger(); break;
        case net::TriggerKind::ArVideo: gm.SelectTrigger1(); break;
        case net::TriggerKind::QrCode:
            // A QR trigger needs a second choice, by the kind of its content; an unknown kind
            // opens nothing.
            switch (first->tgr_content.type.kind()) {
                case net::QrKind::Api: gm.SelectTriggerQrAPI(); break;
                case net::QrKind::Matching: gm.SelectTriggerQrMatch(); break;
                case net::QrKind::Unknown: break;
            }
            break;
        case net::TriggerKind::Unknown: break;
    }
}

// Built once and shared by all tiles. A setter or action reached by message has to be listed here
// under the name the sender uses.
const engine::MessageTable* HexBehaviour::messages() const {
    using engine::handler;
    static const auto table = engine::MessageTable::of<HexBehaviour>({
        {"SetCenterPos", handler(&HexBehaviour::SetCenterPos)},
        {"SetMissionId", handler(&HexBehaviour::SetMissionId)},
        {"SetActivityId", handler(&HexBehaviour::SetActivityId)},
        {"SetTopic", handler(&HexBehaviour::SetTopic)},
        {"SetTopicColor", handler(&HexBehaviour::SetTopicColor)},
        {"SetDescription", handler(&HexBehaviour::SetDescription)},
        {"SetColor", handler(&HexBehaviour::SetColor)},
        {"SetCountDown", handler(&HexBehaviour::SetCountDown)},
        {"ShowStanding", handler(&HexBehaviour::ShowStanding)},
        {"FlyAway", handler(&HexBehaviour::FlyAway)},
        {"Return", handler(&HexBehaviour::Return)},
        {"Pressed", handler(&HexBehaviour::Pressed)},
        {"Released", handler(&HexBehaviour::Released)},
    });
    return &table;
}

// Passes on every reference field, so a new Ref member needs a line here too.
void HexBehaviour::remap(const engine::CopyRemap& m) {
    m(topicText);
    m(description);
    m(countdown);
    m(countDown);
    m(beginButton);
    m(lockMark);
    m(rb);
}

// ---- frame tasks

Task<> HexBehaviour::MoveTowardsCenter(Vec3 target) {
    // On its line out from the target it flies in (the physics step moves it); off it, it goes
    // to its place at once.
    if ((object().position() - target).normalized().approxEquals(centerDirec))
        co_await engine::glideTo(target, movementSpeed);
    // Passed the target: settle exactly on it.
    object().setPosition(target);
    if (missionId == 1) startPos = {5, 0, 0};
}

// Short of the start, d points inward and the step along -d goes outward; once past it, d flips to
// centerDirec, which is the sign of arrival. At speed 4 the tile makes 8 units a second, so the
// parking distance of 6 takes 0.75 s.
Task<> HexBehaviour::MoveAway() {
    for (;;) {
        Vec3 d = (object().position() - startPos).normalized();
        if (d.approxEquals(centerDirec)) {  // passed the start going out
            if (placedByScene) {
                object().setPosition(startPos);
                co_return;
            }
            world().destroy(object());
        }
        object().translate(-d * movementSpeed * 2 * world().deltaTime());
        co_await engine::nextFrame();
    }
}

Task<> HexBehaviour::MovePressed() {
    object().localScale = {0.9f, object().localScale.y, 0.9f};
    co_await engine::nextFrame();
}

Task<> HexBehaviour::MoveReleased() {
    const float y0 = object().localScale.y;
    for (;;) {
        object().localScale = {1, y0, 1};
        co_await engine::nextFrame();
    }
}

}  // namespace kest::hex
