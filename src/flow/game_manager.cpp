/*
 * Starts the run with a version check, then moves between stages and scenes as the user chooses. A
 * choice records the stage and the selection and starts frame tasks that send the tiles away, load
 * a scene or fetch the server's records. Those tasks share the selection, the main board flag and
 * the count of scene changes under way, so a selection must be set before the tasks that read it
 * start. An empty result from Fetch tells the calling task to end, while a 401 arrives through the
 * handler set in Start and leads to the login scene.
 */
#include "flow/game_manager.hpp"

#include <utility>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/version_text.hpp"
#include "helpers/connection_banner.hpp"
#include "helpers/scene_parts.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "net/requests.hpp"
#include "platform/facebook.hpp"
#include "platform/prefs.hpp"
#include "platform/system.hpp"

namespace kest::flow {

using engine::Task;

namespace {

// The request at `address` as the log names it: its path in the endpoint table, without the
// server's address and the query's value ("api/app/v1/getMemActInfo?act_id=").
std::string requestName(std::string_view address, std::string_view domain) {
    // The server's prefix goes first, then whatever follows the last '=':
    // "api/app/v1/getMemActInfo?act_id=7" becomes "api/app/v1/getMemActInfo?act_id=". An address
    // that does not begin with the domain keeps its front part.
    std::string name(address.starts_with(domain) ? address.substr(domain.size()) : address);
    if (name.find('?') != std::string::npos) name.erase(name.rfind('=') + 1);
    return name;
}

// The keeper screen of each keeper kind.
constexpr std::pair<net::KeeperKind, const char*> kKeeperScenes[] = {
    {net::KeeperKind::Question, "keeper_question"},
    {net::KeeperKind::Survey, "keeper_survey"},
    {net::KeeperKind::Mqtt, "keeper_mqtt"},
    {net::KeeperKind::Photo, "keeper_photo"},
};

const char* keeperScene(net::KeeperKind kind) {
    for (const auto& [known, scene] : kKeeperScenes)
        if (known == kind) return scene;
    // SelectKeeper reads null as "no screen for this kind" and starts no scene change.
    return nullptr;
}

}  // namespace

// The pointer leads into msnInfo, so it must not be kept across frames: WebGetMissionInfo replaces
// that record when the next mission's answer comes.
const net::trigger* GameManager::firstTrigger() const {
    if (!msnInfo || msnInfo->trigger.empty() || msnInfo->trigger[0].and_triggers.empty()) return nullptr;
    return &msnInfo->trigger[0].and_triggers[0];
}

void GameManager::Start() {
    auto& prefs = *world().services().prefs;
    if (domain.empty()) domain = world().settings().server;
    if (prefs.get(net::prefkey::cookie).empty()) {
        // Not signed in: the login scene takes over and this controller ends with its tasks.
        world().loadScene("login");
        // Leaving before handlesSessionExpiry_ is set matters: OnDestroy then does not clear a
        // handler that this controller never installed.
        world().destroy(object());
        return;
    }
    loginState = LoginState::Login;
    selectActId = 1;
    selectMsnId = -1;
    state = KestState::Main;
    logLine("GM begin");
    helpers::ConnectionBanner::Instance(world());
    // Every request's 401, also those of the screens and of the outbox, comes here.
    handlesSessionExpiry_ = true;
    // The handler holds a Ref instead of `this`, so a call that comes after the controller has
    // gone finds null and does nothing.
    net::Requests::Instance(world()).onSessionExpired = [self = object().ref<GameManager>()](const std::string& path) {
        if (GameManager* gm = self.get()) gm->SignInAgain(requestName(path, gm->domain));
    };
    object().start(WebCheckAppVersion());
}

void GameManager::OnDestroy() {
    if (!handlesSessionExpiry_) return;
    if (auto* requests = net::Requests::Existing(world())) requests->onSessionExpired = nullptr;
}

Task<std::optional<platform::HttpResponse>> GameManager::Fetch(net::Endpoint endpoint, FetchOptions options) {
    // Looks at the sign-in once per frame, so the wait holds up this task only and not the frame
    // loop.
    while (options.waitForLogin && loginState != LoginState::Login) {
        logLine("GM: Wait for Login");
        co_await engine::nextFrame();
    }
    // Named first: g++ 12 destroys lambdas and braced values inside a co_await expression twice.
    std::function<platform::HttpRequest()> build = [this, endpoint, options] {
        // The lambda copies the `id` pointer, not the number, so the caller's variable must live
        // until Fetch ends. The fetch tasks pass the address of their own parameter, which stays
        // in their coroutine frame while they await.
        std::string query = options.id ? std::to_string(*options.id) : std::string();
        auto request = net::buildRequest(domain, endpoint, query, nullptr, *world().services().prefs);
        if (options.logAddress) logLine(options.logPrefix + request.url);
        return request;
    };
    net::ReadOptions read{.errorPrefix = "GM: www error "};
    if (options.errorStage) read.onFailure = [this] { state = KestState::Error; };
    net::Reply reply = co_await net::Requests::Instance(world()).read(build, std::move(read));
    if (reply.outcome != net::Outcome::Answered) co_return std::nullopt;
    co_return std::move(reply.response);
}

Task<> GameManager::WebCheckAppVersion() {
    auto answer = co_await Fetch(
        net::Endpoint::CheckAppVersion,
        {.waitForLogin = true, .errorStage = true, .logAddress = true, .logPrefix = "GM: WebCheckAppVersion "});
    if (!answer) co_return;
    auto version = net::readRecord<net::appVersion>(answer->body);
    if (!version) throw net::ReadError("empty version answer");
    const std::string& own = world().settings().version;
    logLine("GM: www.text: " + answer->body + own);
    auto server = readVersion(version->data.version);
    auto client = readVersion(own);
    // One unreadable version text is enough to end the task by exception, before the activity list
    // is asked for.
    if (!server || !client)
        throw std::runtime_error("version text is not a decimal number: \"" + version->data.version + "\" / \"" + own + "\"");
    // Both conditions must hold. With server 1.3 and client 1.2, force_update 1 shows the update
    // control and ends here without fetching the activity list; force_update 0 goes on to the list
    // as if the versions were equal.
    if (*server > *client && version->data.force_update == 1) {
        logLine("Gm: must update");
        helpers::show(updateButton);
        updateUrl = version->data.android_link;
        if (auto* logo = kestLogo.get()) logo->send("SpeedUp");
        co_return;
    }
    object().start(WebGetActList());
}

void GameManager::SignInAgain(const std::string& who) {
    logLine("GM: " + who + " answered 401 Unauthorized: the session has expired; requests stop and the login screen opens");
    // Several requests can be refused close together. Each is logged above, but only the first
    // starts the change to the login scene.
    if (signingInAgain_) return;
    signingInAgain_ = true;
    object().start(ChangeScene("login"));
}

void GameManager::VisitAppUpdateWeb() {
    if (world().services().system->openUrl(updateUrl)) return;
    logLine("GM: the update page could not be opened; the update control says so and stays");
    static const std::string notOpened = "\n無法開啟更新頁面，請稍後再試";
    engine::SceneObject* control = updateButton.get();
    // The ending of the label is itself the mark that the notice is there, so repeated failures
    // add it once. Without a control or a button on it, the log line is the only sign.
    if (auto* button = control ? control->get<engine::Button>() : nullptr; button && !button->label.ends_with(notOpened))
        button->label += notOpened;
}

Task<> GameManager::ChangeScene(std::string sceneName) {
    // A count and not a flag, because changes can overlap: with two under way, the end of the
    // first leaves 1 and UntilSceneSettled goes on waiting for the second.
    struct Changing {  // counts also when the task ends early with its owner
        int& count;
        explicit Changing(int& c) : count(c) { ++count; }
        ~Changing() { --count; }
    } changing(scenesChanging_);
    co_await engine::nextFrame();
    world().loadScene(sceneName);
    co_await engine::nextFrame();  // the load takes place at the end of that frame
}

// Goes on without losing a frame when no change is under way. The count is read again after every
// frame, so a change that begins during the wait prolongs it.
Task<> GameManager::UntilSceneSettled() {
    while (scenesChanging_ > 0) co_await engine::nextFrame();
}

void GameManager::SelectMain() {
    logLine("GM: Select Main");
    state = KestState::Main;
    // From here CameLate drops activity answers still on their way. selectActId keeps its value,
    // so SelectActivity() without an argument can lead back to the same activity.
    mainBoardChosen_ = true;
    object().start(HexFlyAway());
    object().start(ChangeScene("hexMain"));
    object().start(WebGetActList());
}

void GameManager::SelectActivity(int activityId) {
    logLine("GM: select activity: " + std::to_string(activityId));
    state = KestState::Activity;
    mainBoardChosen_ = false;
    // Must come before the tasks below: the member query reads selectActId, and CameLate compares
    // each answer's activity with it.
    selectActId = activityId;
    object().start(WebQueryMemberInfo());
    object().start(WebGetActInfo(selectActId));
    object().start(HexFlyAway());
    // The record from the activity list already names the scene, so the change need not wait for
    // WebGetActInfo, which later replaces actInfo with the details.
    if (acts)
        for (const auto& a : acts->data)
            if (a.act_id == activityId) actInfo = a;
    if (!actInfo) actInfo.emplace();  // no activity known at all: go to the board
    if (actInfo->act_scene.empty()) actInfo->act_scene = "hexMain";
    logLine("act scene: " + actInfo->act_scene);
    object().start(ChangeScene(actInfo->act_scene));
    // Only the board shows mission tiles, so an activity with a scene of its own skips the list.
    // The test relies on the default above: an empty act_scene has become "hexMain" by now and
    // fetches it too.
    if (actInfo->act_scene == "hexMain") object().start(WebGetMissionList(selectActId));
}

// Unlike the choice by id, this goes to the board whatever act_scene says, and it does not query
// the member's record again.
void GameManager::SelectActivity() {
    logLine("GM: select activity: " + std::to_string(selectActId));
    state = KestState::Activity;
    mainBoardChosen_ = false;
    object().start(WebGetActInfo(selectActId));
    object().start(HexFlyAway());
    object().start(WebGetMissionList(selectActId));
    object().start(ChangeScene("hexMain"));
}

// Starts no scene change itself. The stage set here is provisional: WebGetMissionInfo picks the
// final stage and the scene from the mission's type and how often the member has completed it.
void GameManager::SelectMission(int missionId) {
    logLine("GM: select mission: " + std::to_string(missionId));
    selectMsnId = missionId;
    state = KestState::MissionNotBegin;
    object().start(HexFlyAway());
    object().start(WebGetMissionInfo(selectMsnId));
}

void GameManager::EnterStage(const char* logText, KestState stage, std::string sceneName) {
    logLine(logText);
    state = stage;
    object().start(HexFlyAway());
    object().start(ChangeScene(std::move(sceneName)));
}

// The four trigger screens share one stage, so the stage alone does not tell which of them is
// open; UserInfo and Redeem share theirs in the same way.
void GameManager::SelectTrigger() { EnterStage("GM: select trigger", KestState::Trigger, "Trigger"); }
void GameManager::SelectTrigger1() { EnterStage("GM: select trigger video", KestState::Trigger, "Trigger1"); }
void GameManager::SelectTriggerQrAPI() { EnterStage("GM: select trigger qr api", KestState::Trigger, "trigger_qr_api"); }
void GameManager::SelectTriggerQrMatch() { EnterStage("GM: select trigger qr matching", KestState::Trigger, "trigger_qr_match"); }
void GameManager::SelectUserInfo() { EnterStage("GM: select UserInfo", KestState::Redeem, "UserInfo"); }
void GameManager::SelectRedeem() { EnterStage("GM: select Redeem", KestState::Redeem, "Redeem"); }

// Only the mission's first keeper counts. With no mission or no keeper the choice falls through to
// SelectReward, and from there to SelectMain when there is no reward either, each step overwriting
// the stage set before it.
void GameManager::SelectKeeper() {
    logLine("GM: select keeper");
    object().start(HexFlyAway());
    state = KestState::Keeper;
    if (msnInfo && !msnInfo->keeper.empty()) {
        // A kind without a screen was named when the mission was read; the screen stays.
        if (const char* scene = keeperScene(msnInfo->keeper[0].kpr_type.kind())) {
            logLine(std::string("keeper_scene: ") + scene);
            object().start(ChangeScene(scene));
        }
    } else {
        logLine("no keeper, goto reward: ");
        SelectReward();
    }
}

void GameManager::SelectReward() {
    logLine("GM: select reward");
    object().start(HexFlyAway());
    state = KestState::Reward;
    if (msnInfo && !msnInfo->reward.empty()) {
        object().start(ChangeScene("Reward"));
    } else {
        logLine("no reward, goto main");
        SelectMain();
    }
}

void GameManager::ToggleUserMenu() {
    engine::SceneObject* menu = world().find("UserMenu");
    engine::Animator* anim = menu ? menu->get<engine::Animator>() : nullptr;
    if (!anim) {
        logError("GM: no UserMenu with an animation in this scene; the menu stays as it is");
        return;
    }
    if (anim->getBool("Open")) {
        anim->setBool("Open", false);
        if (engine::SceneObject* back = world().find("BackTile")) back->send("Return");
        // Opening the menu sent the tiles away, so closing it has to fetch the list again to
        // rebuild them. The stage decides which list; stages other than these two fetch nothing.
        if (state == KestState::Activity) object().start(WebGetMissionList(selectActId));
        else if (state == KestState::Main) object().start(WebGetActList());
    } else {
        anim->setBool("Open", true);
        object().start(HexFlyAway());
    }
}

void GameManager::FbLogout() {
    if (engine::SceneObject* menu = world().find("UserMenu"))
        if (auto* anim = menu->get<engine::Animator>(); anim && anim->getBool("Open")) anim->setBool("Open", false);
    auto* fb = world().services().facebook;
    // The Facebook service may be absent or not signed in; the login scene opens in either case.
    if (fb && fb->isLoggedIn()) {
        logLine("FB Logout");
        fb->logOut();
    }
    object().start(ChangeScene("login"));
}

}  // namespace kest::flow
