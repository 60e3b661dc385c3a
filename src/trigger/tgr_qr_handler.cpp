#include "trigger/tgr_qr_handler.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "flow/member_query.hpp"
#include "helpers/scene_parts.hpp"
#include "helpers/timed_text.hpp"
#include "net/endpoints.hpp"
#include "net/member_record.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "net/record_writer.hpp"
#include "net/requests.hpp"
#include "platform/prefs.hpp"

namespace kest::trigger {
namespace {

using engine::Task;

constexpr const char* kDecoded = "Decoder TEXT FROM QR: ";
constexpr const char* kTagServerDown = "標籤伺服器沒有回應，稍後自動重試";
constexpr const char* kNoTagData = "無法取得資料，請重新掃描";
constexpr const char* kNotThisMission = "這不是本任務的 QR Code\n請掃描本任務的 QR Code";
constexpr const char* kTagRefused = "標籤伺服器拒絕查詢，請重新掃描或呼叫技術支援";
// A matching trigger welcomes the member record an earlier mission's tag scan stored.
constexpr const char* kNoMemberRecord = "還沒有您的會員資料，這個任務無法繼續\n請先完成本活動中掃描會員標籤的任務，再回來這裡";
constexpr float kNoMemberRecordSeconds = 4;
// A tag given up on is not looked up again while its code stays in view; once no frame has shown
// it for this many seconds, showing it again is a new scan.
constexpr double kOutOfView = 1.5;
// A member record is a few hundred bytes; an answer far beyond that is no tag server's.
constexpr std::size_t kMaxTagAnswer = 64 * 1024;

// The selected mission's first trigger content; empty when the mission has none.
net::triggerContent firstTriggerContent(const flow::GameManager& gm) {
    const net::trigger* first = gm.firstTrigger();
    return first ? first->tgr_content : net::triggerContent{};
}

// The member record the text `what` must hold.
net::MemberInfo memberIn(const std::string& text, const std::string& what) {
    return net::readAnswer<net::MemberInfo>(text, {.empty = "TGR: empty answer from " + what});
}

}  // namespace

std::string welcomeText(const net::MemberInfo& member) {
    return "歡迎您 " + member.data.group + "\n" + member.data.username;
}

void TgrQRHandler::Start() {
    const auto& settings = world().settings();
    camAvailable = camTexture.open(world(), settings.screenWidth, settings.screenHeight);
}

void TgrQRHandler::OnDestroy() {
    // A webcam left running after its screen keeps its light on and its thread busy.
    camTexture.stop();
}

void TgrQRHandler::OnGUI() {
    if (!flag || !camAvailable) return;
    camTexture.scanStep(background.get(), [this](const std::string& text) { HandleDecodedText(text); });
}

void TgrQRHandler::HandleDecodedText(const std::string& text) {
    auto& gm = flow::GameManager::Instance(world());
    const net::triggerContent content = firstTriggerContent(gm);
    if (content.type == net::QrKind::Api) {
        if (text == unanswered_ && world().time() - unansweredSeenAt_ < kOutOfView) {
            unansweredSeenAt_ = world().time();
            return;
        }
        flag = false;
        camTexture.stop();
        logLine(kDecoded + text);
        object().start(WebGetMemberInfo(text));
    } else if (content.type == net::QrKind::Matching) {
        if (text != content.content) {
            logLine(kDecoded + text + " Not Matching!");
            // Said once while the same code stays in view; scanning goes on.
            const bool sameInView = text == unanswered_ && world().time() - unansweredSeenAt_ < kOutOfView;
            unanswered_ = text;
            unansweredSeenAt_ = world().time();
            if (!sameInView) {
                object().stop(notThisMission_);
                notThisMission_ = object().start(ShowMessage(kNotThisMission, 0, 2));
            }
            return;
        }
        // The mission's own code ends the word about another's, which must not hold up the welcome.
        if (notThisMission_.running()) {
            object().stop(notThisMission_);
            busy = false;
        }
        flag = false;
        camTexture.stop();
        logLine(kDecoded + text);
        const std::string stored = world().services().prefs->get(net::prefkey::mbrInfo);
        if (stored.empty()) {
            logLine("Can't find local memberInfo, try to query from server");
            object().start(WebQueryMemberInfo(gm.selectActId));
            return;
        }
        Welcome(memberIn(stored, "the stored mbrInfo"));
    }
}

void TgrQRHandler::Welcome(const net::MemberInfo& member) {
    object().start(ShowMessage(welcomeText(member), 0, 2));
    object().start(SelectKeeper());
}

Task<> TgrQRHandler::WebGetMemberInfo(std::string tag) {
    auto& gm = flow::GameManager::Instance(world());
    // The request layer's form-value encoding: a space is "%20", "&", "#", "/" and non-ASCII
    // bytes are escaped, so the whole tag arrives as one value.
    const std::string url = firstTriggerContent(gm).content + "/?" + net::formEncode({{"tag", tag}});
    // Asked again without end, as the user may still be at the tag; the screen says so.
    // Named first: g++ 12 destroys lambdas and braced values inside a co_await expression twice.
    std::function<platform::HttpRequest()> build = [url] { return net::plainGet(url); };
    // A 4xx is the tag server's final word on this tag. Its 401 stays its own: the tag server
    // is not the activity server, so the activity session and the sign-in are left alone.
    net::ReadOptions options{.errorPrefix = "TGR: www error ",
                             .onFailure = [this] { object().start(ShowMessage(kTagServerDown, 0, 0)); },
                             .peer = net::Peer::OtherServer,
                             .permanent = [](net::Outcome o) {
                                 return o == net::Outcome::Refused || o == net::Outcome::SessionExpired;
                             }};
    net::Reply reply = co_await net::Requests::Instance(world()).read(build, std::move(options));
    if (reply.outcome == net::Outcome::SessionExpired) {
        logLine("TGR: the tag server refuses the look-up of " + tag + " without its own sign-in; scanning goes on");
        ScanAgain(tag, kTagRefused);
        co_return;
    }
    if (reply.outcome != net::Outcome::Answered) {
        logLine("TGR: the tag server turned the look-up of " + tag + " down; scanning goes on");
        ScanAgain(tag, kNoTagData);
        co_return;
    }
    const platform::HttpResponse& answer = reply.response;
    net::MemberInfo member;
    try {
        if (answer.body.size() > kMaxTagAnswer)
            throw net::ReadError("the answer of " + std::to_string(answer.body.size()) + " bytes is no member record");
        member = memberIn(answer.body, "the tag server");
    } catch (const std::exception& e) {
        logError("TGR: unreadable answer of the tag server for " + tag + ": " + e.what() + "; scanning goes on");
        ScanAgain(tag, kNoTagData);
        co_return;
    }
    if (!member.isSuccess) {
        logLine("TGR: get mbrInfo fail");
        object().start(ShowMessage(kNoTagData, 0, 2));
        object().start(SelectMission());
        co_return;
    }
    logLine("TGR: " + answer.body);
    member.actId = gm.selectActId;
    member.msnId = gm.selectMsnId;
    net::keepMemberRecord(*world().services().prefs, net::writeRecord(member), "TGR");
    Welcome(member);
}

void TgrQRHandler::ScanAgain(const std::string& tag, std::string message) {
    unanswered_ = tag;
    unansweredSeenAt_ = world().time();
    object().start(ShowMessage(std::move(message), 0, 2));
    const auto& settings = world().settings();
    camAvailable = camTexture.open(world(), settings.screenWidth, settings.screenHeight);
    flag = true;
}

Task<> TgrQRHandler::WebQueryMemberInfo(int actId) {
    auto& gm = flow::GameManager::Instance(world());
    auto answer = co_await flow::queryMember(world(), gm.domain, actId, "TGR: www error ", "TGR");
    if (!answer) co_return;
    const net::SvrMemberInfo& info = answer->info;
    if (info.retCode != 0) {
        logLine("TGR: get mbrInfo fail");
        object().start(ShowMessage("無法取得使用者資料", 0, 2));
        object().start(SelectMission());
        co_return;
    }
    if (!answer->member) {
        logLine("TGR: the server holds no member record (mbrInfo) for activity " + std::to_string(actId) +
                "; a matching trigger needs the one a member tag scan brings; back to the mission panel");
        object().start(ShowMessage(kNoMemberRecord, 0, kNoMemberRecordSeconds));
        object().start(SelectMission());
        co_return;
    }
    // Kept exactly as received: the wallet derives its key from this text.
    net::keepMemberRecord(*world().services().prefs, info.data.mbrInfo, "TGR");
    Welcome(*answer->member);
}

Task<> TgrQRHandler::ShowMessage(std::string message, float delay, float last) {
    busy = true;
    co_await helpers::showTimedText(msgText, std::move(message), delay, last);
    busy = false;
}

Task<> TgrQRHandler::UntilNotBusy() {
    while (busy) co_await engine::seconds(0.1);
}

Task<> TgrQRHandler::SelectKeeper() {
    co_await UntilNotBusy();
    flow::GameManager::Instance(world()).SelectKeeper();
}

Task<> TgrQRHandler::SelectMission() {
    co_await UntilNotBusy();
    auto& gm = flow::GameManager::Instance(world());
    gm.SelectMission(gm.selectMsnId);
}

void TgrQRHandler::Back() {
    flag = false;
    camTexture.stop();
    auto& gm = flow::GameManager::Instance(world());
    gm.SelectMission(gm.selectMsnId);
}

}  // namespace kest::trigger
