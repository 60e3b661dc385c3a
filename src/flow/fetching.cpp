// The controller's server fetches: activity list and details, mission list and details, and
// the member's record in the activity. They run on the controller, so they outlive scenes.
#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "flow/member_query.hpp"
#include "helpers/cross_fade.hpp"
#include "net/member_record.hpp"
#include "net/picture_fetch.hpp"
#include "net/record_reader.hpp"
#include "platform/prefs.hpp"

namespace kest::flow {

using engine::Task;

namespace {

// The record the answer to the request `what` must hold.
template <class R>
R answerTo(const std::string& body, const std::string& what) {
    return net::readAnswer<R>(body, {.empty = "empty answer to " + what, .brokenBefore = "unreadable answer to " + what + ": "});
}

}  // namespace

bool GameManager::CameLate(int actId, const char* what) const {
    if (!mainBoardChosen_ && actId == selectActId) return false;
    logLine(std::string("GM: the ") + what + " of activity " + std::to_string(actId) + " came after " +
            (mainBoardChosen_ ? std::string("the main board") : "activity " + std::to_string(selectActId)) +
            " was chosen; it is dropped");
    return true;
}

Task<> GameManager::WebGetActList() {
    auto answer = co_await Fetch(net::Endpoint::GetActList, {.waitForLogin = true, .errorStage = true, .logAddress = true});
    if (!answer) co_return;
    auto list = answerTo<net::activityList>(answer->body, "getActList");
    acts = list;
    logLine("GM: www.text: " + answer->body);
    co_await UntilSceneSettled();
    for (std::size_t i = 0; i < list.data.size(); ++i) object().start(CreateHex(int(i), list.data[i]));
}

Task<> GameManager::WebGetActInfo(int actId) {
    auto answer = co_await Fetch(net::Endpoint::GetActInfo, {.id = &actId, .errorStage = true});
    // The details name the chosen activity's point server and colours, and its picture becomes
    // the board's background: another activity's, or any on the main board, would be wrong there.
    if (!answer || CameLate(actId, "activity info")) co_return;
    auto info = answerTo<net::activityInfo>(answer->body, "getActInfo");
    logLine("GM: " + answer->body);
    actInfo = info.data;
    logLine("GM: actInfo " + actInfo->act_brief);

    auto decoded = co_await net::fetchPicture(actInfo->act_image, "GM: the activity picture");
    if (!decoded || CameLate(actId, "activity picture")) co_return;
    newBg = decoded;
    msnBgImage = decoded;
    co_await UntilSceneSettled();
    engine::SceneObject* panel = world().find("MainPanel");
    engine::Image* image = panel ? panel->get<engine::Image>() : nullptr;
    bgImage = image ? panel->ref<engine::Image>() : engine::Ref<engine::Image>{};
    if (bgImage) object().start(helpers::crossFade(world(), bgImage, newBg, fadeTime));
}

Task<> GameManager::WebGetMissionList(int actId) {
    auto answer = co_await Fetch(net::Endpoint::GetMsnList, {.id = &actId, .waitForLogin = true, .errorStage = true,
                                                             .logAddress = true, .logPrefix = "GM: GetMissionList "});
    // The first mission's fields and the tiles are the chosen activity's: a list that comes after
    // another activity was chosen would lock or unlock that one's missions by this one's, and one
    // that comes on the main board would put mission tiles among the activities.
    if (!answer || CameLate(actId, "mission list")) co_return;
    auto list = answerTo<net::missionList>(answer->body, "getMsnList");
    logLine("GM: www.text: " + answer->body);
    if (list.data.empty()) co_return;
    auto& first = list.data[0];
    firstMsnId = first.msn_id;
    firstMsnDone = first.mem_complete_times;
    if (firstMsnDone > 0) first.msn_name = "積分查詢 獎品兌換";
    firstMsnTitle = first.msn_name;
    co_await UntilSceneSettled();
    for (std::size_t i = 0; i < list.data.size(); ++i) object().start(CreateHex(int(i), list.data[i]));
}

Task<> GameManager::WebGetMissionInfo(int missionId) {
    auto answer = co_await Fetch(net::Endpoint::GetMsnInfo, {.id = &missionId, .errorStage = true});
    if (!answer) co_return;
    auto info = answerTo<net::missionInfo>(answer->body, "getMsnInfo");
    logLine("GM: " + answer->body);
    msnInfo = info.data;
    logLine("msnInfo: " + msnInfo->msn_type.text());

    std::string scene;
    if (msnInfo->msn_type == net::MissionKind::Post) {
        state = KestState::Reward;
        scene = "WebView";
    } else if (msnInfo->mem_complete_times == 0) {
        state = KestState::MissionNotBegin;
        scene = "Mission";
    } else if (msnInfo->msn_id == firstMsnId && firstMsnDone >= 1) {
        state = KestState::Redeem;
        scene = "UserInfo";
    } else {
        state = KestState::Reward;
        scene = "Reward";
    }
    object().start(ChangeScene(scene));
}

Task<> GameManager::WebQueryMemberInfo() {
    auto answer = co_await queryMember(world(), domain, selectActId, "GM: www error ", "GM");
    if (!answer) co_return;
    svrMbrInfo = answer->info;
    mbrInfo = answer->member;
    net::keepMemberRecord(*world().services().prefs, answer->info.data.mbrInfo, "GM");
}

}  // namespace kest::flow
