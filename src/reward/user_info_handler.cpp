/*
 * Fills the member screen through two frame tasks that Start launches together. One queries the
 * member, publishes the record to the game manager, shows it and stores it in the preferences; the
 * other waits for the mbrInfoReady flag, then derives the wallet address from those preferences
 * and asks for its balance. Apart from them, each Update compares the outbox's unknown writes with
 * the ones last shown and rewrites the notice when they differ.
 */
#include "reward/user_info_handler.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "flow/member_query.hpp"
#include "helpers/scene_parts.hpp"
#include "net/endpoints.hpp"
#include "net/member_record.hpp"
#include "platform/prefs.hpp"
#include "reward/token_amount.hpp"
#include "reward/wallet.hpp"

namespace kest::reward {

using engine::Task;
using flow::GameManager;
using helpers::setText;
using helpers::show;

namespace {

// What the user calls the write an outbox entry holds.
std::string writeName(const std::string& endpoint) {
    using net::Endpoint;
    // Built once, on the first call. The paths are views into the endpoint rows, so those texts
    // must stay valid for as long as the table is used.
    static const std::pair<std::string_view, const char*> names[] = {
        {net::endpointRow(Endpoint::SendRewards).path, "發送獎勵"},
        {net::endpointRow(Endpoint::EndMsn).path, "結束任務"},
        {net::endpointRow(Endpoint::AbortMsn).path, "放棄任務"},
        {net::endpointRow(Endpoint::IncreaseTag).path, "頒發獎章"},
        {net::endpointRow(Endpoint::AddMemberInfoInActivity).path, "儲存資料"},
        {net::endpointRow(Endpoint::Survey).path, "問卷答案"},
        {"eth_sendRawTransaction", "兌換付款"},
    };
    for (const auto& [path, name] : names)
        if (path == endpoint) return name;
    // An endpoint missing from the table still gets a general name, so the count in the notice
    // always agrees with the number of names listed.
    return "其他資料";
}

// What the user calls the group of a write ("mission 12": 任務 12); empty for a group of
// another kind, which the notice then leaves out.
std::string groupName(const std::string& group) {
    // Each prefix includes its blank, so only the rest of the group is appended: "gift 7" becomes
    // "獎品 7".
    static const std::pair<std::string_view, const char*> kinds[] = {{"mission ", "任務 "}, {"gift ", "獎品 "}};
    for (const auto& [kind, name] : kinds)
        if (group.starts_with(kind)) return name + group.substr(kind.size());
    return {};
}

}  // namespace

// One survey write of group "mission 12" reads "1 筆結果不明：問卷答案（任務 12）。" followed by the fixed
// closing sentence. Further entries are joined with "、".
std::string unknownWritesNotice(const std::vector<platform::OutboxEntry>& unknown) {
    if (unknown.empty()) return {};
    std::string list;
    for (const auto& entry : unknown) {
        if (!list.empty()) list += "、";
        list += writeName(entry.endpoint);
        if (const std::string group = groupName(entry.group); !group.empty()) list += "（" + group + "）";
    }
    return std::to_string(unknown.size()) + " 筆結果不明：" + list + "。伺服器可能已收到，不會自動重送。";
}

void UserInfoHandler::Start() {
    GameManager& gm = GameManager::Instance(world());
    setText(activity, gm.actInfo ? gm.actInfo->act_name : std::string());
    logLine("Can't find local memberInfo, try to query from server");
    object().start(WebQueryMemberInfo(gm.selectActId));
    object().start(UpdateUserInfoAddress());
    showUnknownWrites();
}

void UserInfoHandler::Update() { showUnknownWrites(); }

// Works out whether the notice is out of date by comparing ids in order, so the per-frame call
// from Update touches the scene only after a change. While nothing is unknown and nothing was
// shown, it returns before touching the notice, which then keeps the state the scene gave it.
void UserInfoHandler::showUnknownWrites() {
    const auto unknown = net::Requests::Instance(world()).unknown();
    std::vector<net::WriteId> ids;
    for (const auto& entry : unknown) ids.push_back(entry.id);
    if (ids == shownUnknown_) return;
    shownUnknown_ = std::move(ids);
    setText(unknownWritesText, unknownWritesNotice(unknown));
    if (auto* notice = unknownWrites.get()) notice->setActive(!shownUnknown_.empty());
}

// Forgets just the ids the notice listed, not whatever the outbox holds by now: a write that
// turned unknown since the last refresh has not been read by the user and is shown next. The
// refresh must follow the loop, because it replaces the very list being walked.
void UserInfoHandler::DismissUnknown() {
    auto& requests = net::Requests::Instance(world());
    for (net::WriteId id : shownUnknown_) requests.forget(id, "dismissed by the user");
    showUnknownWrites();
}

void UserInfoHandler::Redeem() { GameManager::Instance(world()).SelectRedeem(); }

void UserInfoHandler::BackToActivity() { GameManager::Instance(world()).SelectActivity(); }

Task<> UserInfoHandler::WebQueryMemberInfo(int actId) {
    GameManager& gm = GameManager::Instance(world());
    auto answer = co_await flow::queryMember(world(), gm.domain, actId, "TGR: www error ", "member screen");
    // Without an answer the flag stays false, so the address and balance are not shown from a
    // record that was never fetched.
    if (!answer) co_return;
    logLine("mbrInfo: " + answer->body);
    // Read whole above: an unreadable record has ended the task before anything shows.
    const net::SvrMemberInfo& record = answer->info;
    gm.svrMbrInfo = record;
    gm.mbrInfo = answer->member;
    const int level = record.data.level.level;
    const int gold = record.data.tags.gold;
    const int silver = record.data.tags.silver;
    logLine("gold: " + std::to_string(gold));
    logLine("level: " + std::to_string(level));
    showLevel(level);

    // A copy, with an empty record standing in when the answer held no member; the name and group
    // lines are then blank while the level and counters still show.
    const net::MemberData member = gm.mbrInfo ? gm.mbrInfo->data : net::MemberData{};
    setText(userInfo, member.username + "\r\n" + member.group + "\r\n" + record.data.level.name + "\r\n等級: " +
                          std::to_string(level) + "\r\n靈命值: " + std::to_string(gold) + "\r\n靈修寶石: " +
                          std::to_string(silver));
    if (gold == 15) show(finalFirework);

    net::keepMemberRecord(*world().services().prefs, record.data.mbrInfo, "UserInfo");
    // Set last, after the record is stored: the waiting task derives the wallet from the stored
    // preferences and would otherwise compute the address of an earlier record.
    mbrInfoReady = true;
}

// Levels count from 1 and the array from 0, so level 3 shows badges[2], which is level3. Level 5
// adds the firework to its badge, and a level outside 1 to 5 shows nothing. No badge is hidden
// here.
void UserInfoHandler::showLevel(int level) {
    const engine::Ref<engine::SceneObject>* badges[] = {&level1, &level2, &level3, &level4};
    if (level >= 1 && level <= 4) {
        show(*badges[level - 1]);
    } else if (level == 5) {
        show(firework);
        show(level5);
    }
}

Task<> UserInfoHandler::UpdateUserInfoAddress() {
    while (!mbrInfoReady) co_await engine::seconds(0.1);
    // Derived from the member record that the query above has just stored.
    const std::string address = walletAddress(world());
    logLine("wallet address: " + address);
    setText(userAddress, "錢包地址\n" + address);
    if (auto* copy = addressCopy.get()) copy->text = address;

    const std::optional<int> actId = GameManager::Instance(world()).selectActId;
    auto balance = co_await getAccountBalance(world(), address, actId);
    // The balance text on the screen is left as it was when the query fails.
    if (!balance) co_return;
    // The balance is rounded for display only, with halves going to the even neighbour: "12.5"
    // shows 12 and "13.5" shows 14.
    auto rounded = roundedTokens(*balance);
    if (!rounded) {
        logError("member screen: the balance \"" + *balance + "\" is not a decimal number; the shown balance stays");
        co_return;
    }
    setText(gotPoint, "您目前有 " + *rounded + " ZEL");
}

}  // namespace kest::reward
