#include "reward/user_info_handler.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "net/endpoints.hpp"
#include "net/member_record.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "platform/prefs.hpp"
#include "reward/token_amount.hpp"
#include "reward/wallet.hpp"

namespace kest::reward {

using engine::Task;
using flow::GameManager;

namespace {

void show(const engine::Ref<engine::SceneObject>& object) {
    if (auto* o = object.get()) o->setActive(true);
}

void setText(const engine::Ref<engine::Text>& field, std::string text) {
    if (auto* t = field.get()) t->text = std::move(text);
}

}  // namespace

void UserInfoHandler::Start() {
    GameManager& gm = GameManager::Instance(world());
    setText(activity, gm.actInfo ? gm.actInfo->act_name : std::string());
    logLine("Can't find local memberInfo, try to query from server");
    object().start(WebQueryMemberInfo(gm.selectActId));
    object().start(UpdateUserInfoAddress());
}

void UserInfoHandler::Redeem() { GameManager::Instance(world()).SelectRedeem(); }

void UserInfoHandler::BackToActivity() { GameManager::Instance(world()).SelectActivity(); }

Task<> UserInfoHandler::WebQueryMemberInfo(int actId) {
    GameManager& gm = GameManager::Instance(world());
    auto& prefs = *world().services().prefs;
    auto request = [&] { return net::buildRequest(gm.domain, net::Endpoint::GetMemActInfo, std::to_string(actId), nullptr, prefs); };
    logLine(request().url);
    platform::HttpResponse answer;
    for (;;) {  // again at once, until an answer comes or the screen ends
        answer = co_await engine::http(request());
        if (answer.error.empty()) break;
        logLine("TGR: www error " + answer.error);
        if (gm.SessionExpiredBy(answer, net::Endpoint::GetMemActInfo)) co_return;
    }
    logLine("mbrInfo: " + answer.body);
    auto record = net::readRecord<net::SvrMemberInfo>(answer.body);
    if (!record) throw net::ReadError("empty member answer");
    gm.svrMbrInfo = *record;
    gm.mbrInfo = net::readRecord<net::MemberInfo>(record->data.mbrInfo);
    const int level = record->data.level.level;
    const int gold = record->data.tags.gold;
    const int silver = record->data.tags.silver;
    logLine("gold: " + std::to_string(gold));
    logLine("level: " + std::to_string(level));
    showLevel(level);

    const net::MemberData member = gm.mbrInfo ? gm.mbrInfo->data : net::MemberData{};
    setText(userInfo, member.username + "\r\n" + member.group + "\r\n" + record->data.level.name + "\r\n等級: " +
                          std::to_string(level) + "\r\n靈命值: " + std::to_string(gold) + "\r\n靈修寶石: " +
                          std::to_string(silver));
    if (gold == 15) show(finalFirework);

    gm.mbrInfo = net::readRecord<net::MemberInfo>(record->data.mbrInfo);
    net::keepMemberRecord(prefs, record->data.mbrInfo, "UserInfo");
    mbrInfoReady = true;
}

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
    if (!balance) co_return;
    auto rounded = roundedTokens(*balance);
    if (!rounded) {
        logError("member screen: the balance \"" + *balance + "\" is not a decimal number; the shown balance stays");
        co_return;
    }
    setText(gotPoint, "您目前有 " + *rounded + " ZEL");
}

}  // namespace kest::reward
