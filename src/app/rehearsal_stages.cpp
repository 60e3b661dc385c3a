// The stages of a rehearsed mission: its trigger, its keeper, its result screen, or its page.
#include <charconv>

#include "app/board_steps.hpp"
#include "app/rehearsal_player.hpp"
#include "app/rehearsal_problems.hpp"
#include "backends/camera/picture_camera.hpp"
#include "backends/camera/qr_card_picture.hpp"
#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "keeper/board_text.hpp"
#include "keeper/question_board.hpp"
#include "net/endpoints.hpp"

namespace kest::app {

using engine::Task;
using flow::GameManager;
using flow::KestState;

namespace {

// What a survey's text fields are given.
constexpr const char* kSurveyText = "rehearsal";
// Seconds a light mission stays joined once its broker has answered.
constexpr double kLightSeconds = 3;

// A whole number of the decimal digits only, or none.
std::optional<int> wholeNumber(const std::string& text) {
    // from_chars skips no blanks and stops at the first character that does not fit, so the end
    // must also be checked: "12a" reads 12 but stops early and gives none. Empty text and numbers
    // too large for an int give none through ec.
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Blanks around either text do not count. Of equal entries the first is taken.
std::optional<std::size_t> indexOf(const std::vector<std::string>& options, const std::string& wanted) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (keeper::trimmed(options[i]) == keeper::trimmed(wanted)) return i;
    return std::nullopt;
}

// Null both when there is no holder and when the holder carries no dropdown, so callers need a
// single check.
engine::Dropdown* listOf(const engine::Ref<engine::SceneObject>& holder) {
    return holder ? holder->get<engine::Dropdown>() : nullptr;
}

bool seen(const std::vector<WatchedLine>& lines, std::string_view prefix) {
    for (const auto& line : lines)
        if (line.text.starts_with(prefix)) return true;
    return false;
}

}  // namespace

// Holds a QR code up to the client's camera. Without a picture camera or writer it only logs, and
// the caller then notices that the mission does not go on; a code that cannot be drawn fails the
// mission here.
void RehearsalPlayer::showCode(const std::string& code) {
    auto* camera = dynamic_cast<backends::PictureCamera*>(world().services().camera);
    platform::Qr* writer = world().services().qr;
    if (!camera || !writer) {
        logError("rehearse: no picture camera or QR writer; the trigger is shown nothing");
        return;
    }
    try {
        camera->showPicture(backends::qrCardPicture(*writer, code));
    } catch (const std::exception& e) {
        fail("無法為「" + code + "」產生 QR 碼：" + e.what());
    }
}

// Gets the mission past its first trigger by doing what a participant would, and returns true once
// the game has reached its keeper or its result. Each false return comes after a problem has been
// noted, either here or by the step that gave up.
Task<bool> RehearsalPlayer::PlayTrigger(DriverHands& hands) {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    const net::trigger* trigger = gm.firstTrigger();
    if (!trigger) {
        fail("任務沒有觸發條件，開始按鈕沒有作用");
        co_return false;
    }
    reached("觸發");
    // A copy, because the coroutine is suspended many times below and the pointer need not stay
    // good while the game moves on.
    const net::trigger first = *trigger;
    // Reward counts as well, since a mission without a keeper goes straight from its trigger to
    // the result.
    std::function<bool()> onward = [&gm] { return gm.state == KestState::Keeper || gm.state == KestState::Reward; };
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so it
    // has to stay a named local that outlives each await. The scene name is a parameter by value
    // for the same reason.
    auto onScreen = [this, &w](std::string scene) -> Task<bool> {
        std::function<bool()> shown = [&w, scene] { return w.sceneName() == scene; };
        if (co_await Reach(shown, 10)) co_return true;
        fail("觸發畫面 " + scene + " 沒有出現");
        co_return false;
    };
    // A button has nothing more to do and goes straight to the wait below the switch, as do the AR
    // kinds after their own steps. QR codes wait inside their case, because the code has to be
    // taken away afterwards.
    switch (first.tgr_type.kind()) {
    case net::TriggerKind::Button: break;
    case net::TriggerKind::Ar:
    case net::TriggerKind::ArVideo: {
        if (!co_await onScreen(first.tgr_type == net::TriggerKind::Ar ? "Trigger" : "Trigger1")) co_return false;
        if (!co_await PlayArTrigger(hands, first)) co_return false;
        break;
    }
    case net::TriggerKind::QrCode: {
        // A matching trigger is shown the very content it expects; an API trigger is shown a
        // member tag. Other kinds are turned down before any waiting is spent on them.
        const bool api = first.tgr_content.type == net::QrKind::Api;
        if (!api && first.tgr_content.type != net::QrKind::Matching) {
            fail("QR 觸發的種類「" + first.tgr_content.type.text() + "」用戶端不認得");
            co_return false;
        }
        if (!co_await onScreen(api ? "trigger_qr_api" : "trigger_qr_match")) co_return false;
        std::string code = first.tgr_content.content;
        if (api) {
            // The tag given for this mission comes before the general one. With neither there is
            // nothing to show, and the mission fails at once instead of after the wait.
            auto own = plan.missionTags.find(gm.selectMsnId);
            code = own != plan.missionTags.end() ? own->second : plan.tag;
            if (code.empty()) {
                fail("沒有可出示的會員標籤：用 --tags 指定一個");
                co_return false;
            }
        }
        showCode(code);
        bool on = co_await Reach(onward, 20);
        showCode("");  // the next trigger must not see this code
        if (!on) fail("掃描 QR 碼「" + code + "」後任務沒有繼續");
        co_return on;
    }
    case net::TriggerKind::Unknown:
        fail("觸發種類「" + first.tgr_type.text() + "」用戶端不認得，任務無法開始");
        co_return false;
    }
    if (co_await Reach(onward, 15)) co_return true;
    fail("觸發之後任務沒有繼續");
    co_return false;
}

// Plays the mission's first keeper and returns true when it is done. For boards and photos that
// means the result state; a light mission ends here without one.
Task<bool> RehearsalPlayer::PlayKeeper(DriverHands& hands) {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    if (gm.state == KestState::Reward) co_return true;  // no keeper: on to the result
    reached("關卡");
    const net::Kind<net::KeeperKind> kind = gm.msnInfo->keeper.at(0).kpr_type;
    std::function<bool()> toResult = [&gm] { return gm.state == KestState::Reward; };
    switch (kind.kind()) {
    case net::KeeperKind::Question: co_return co_await AnswerBoards(hands, true);
    case net::KeeperKind::Survey: co_return co_await AnswerBoards(hands, false);
    case net::KeeperKind::Photo: {
        // The button must be active as well as present, since a tap is meant for something a
        // participant could see.
        std::function<bool()> offered = [&w] {
            engine::SceneObject* pick = w.find("btnPickPhoto");
            return pick && pick->liveAndActive();
        };
        if (!co_await Reach(offered, 10)) {
            fail("照片關卡沒有出現「從相簿選擇」");
            co_return false;
        }
        co_await hands.tap(*w.find("btnPickPhoto"));
        if (co_await Reach(toResult, 20)) co_return true;
        fail("照片分享後任務沒有到結果畫面");
        co_return false;
    }
    case net::KeeperKind::Mqtt: {
        // Only lines noted after this mark count, so a connection made by an earlier mission
        // cannot pass for this one.
        const std::size_t mark = watches.lines->mark();
        std::function<bool()> joined = [this, mark] { return seen(watches.lines->since(mark), "mqttTest: connected to"); };
        if (!co_await Reach(joined, 10)) {
            fail("燈光任務沒有連上 MQTT 伺服器");
            co_return false;
        }
        co_await engine::seconds(kLightSeconds);
        if (engine::SceneObject* back = w.find("BackButton")) co_await hands.tap(*back);
        co_return !blocked();  // a light mission has no result screen: joined is done
    }
    case net::KeeperKind::Unknown: break;
    }
    fail("關卡種類「" + kind.text() + "」用戶端不認得，沒有畫面");
    co_return false;
}

// Answers one board after another until the game reaches its result. A quiz gives the stored
// answers, a survey gives any.
Task<bool> RehearsalPlayer::AnswerBoards(DriverHands& hands, bool quiz) {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    engine::Ref<engine::SceneObject> answered;
    std::string lastAnswer;
    while (gm.state != KestState::Reward) {
        // A board is new when its object differs from the one just answered. If the same board
        // stays up, the wait runs out, and that is how a refused answer is noticed: before the
        // first answer the problem is a missing board, afterwards it is the last answer.
        std::function<bool()> next = [&w, &gm, &answered] {
            keeper::QuestionBoard* board = keeper::currentBoard(w);
            return gm.state == KestState::Reward ||
                   (board && board->kpr_content && (!answered || answered.get() != &board->object()));
        };
        if (!co_await Reach(next, 15)) {
            if (!answered) fail("題目沒有出現");
            else fail("答案「" + lastAnswer + "」沒有被接受，關卡停在這一題");
            co_return false;
        }
        if (gm.state == KestState::Reward) break;
        keeper::QuestionBoard* board = keeper::currentBoard(w);
        // Noted before the submit button is tapped, so that the next round already tells this
        // board from its successor.
        answered = board->object().self();
        lastAnswer = quiz ? board->kpr_content->answer : kSurveyText;
        if (std::string why = fillBoard(*board, quiz); !why.empty()) {
            fail(why);
            co_return false;
        }
        // The step only finds the button; the tap is made by the driver's hands, as a participant
        // would make it.
        BoardStepOutcome submit = boardStep(w, DriverStep{.verb = "submit"});
        if (!submit.press) {
            fail("題目沒有送出按鈕：" + submit.failure);
            co_return false;
        }
        co_await hands.tap(*submit.press);
    }
    co_return true;
}

// Fills the board without sending it. An empty string means it worked; other text is the problem
// to report.
std::string RehearsalPlayer::fillBoard(keeper::QuestionBoard& board, bool quiz) {
    const net::missionKeeperContent& content = *board.kpr_content;
    // Any entry will do for a survey, and also for a quiz whose answer is "AllPass".
    const bool anything = !quiz || content.answer == "AllPass";
    auto step = [this](const char* verb, std::string arg) {
        return boardStep(world(), DriverStep{.verb = verb, .args = {std::move(arg)}}).failure;
    };
    const std::string notAnEntry = "正確答案「" + content.answer + "」不在題目「" + content.question + "」的選項裡，參加者答不對";
    switch (content.type.kind()) {
    case net::QuestionKind::List:
    case net::QuestionKind::Single:
    case net::QuestionKind::Multiple:
    case net::QuestionKind::Question: {
        // Stored answers count entries from 1, the choose step from 0: answer "3" chooses "2".
        // When anything goes, 1 stands in and the first entry is chosen.
        auto number = anything ? std::optional<int>(1) : wholeNumber(content.answer);
        // Zero and negative numbers parse well enough but name no entry, so they are refused along
        // with text that is no number.
        if (!number || *number < 1) return notAnEntry;
        return step("choose", std::to_string(*number - 1));
    }
    case net::QuestionKind::Nested: {
        if (anything) {
            std::string failure = step("choose", "0");
            return failure.empty() ? step("choose2", "0") : failure;
        }
        // A nested answer is two entry texts joined by a slash: "A/B" looks for A in the first
        // list and B in the second. Any other number of parts matches nothing.
        auto parts = keeper::splitAll(content.answer, '/');
        engine::Dropdown* first = listOf(board.dropdown);
        auto i = parts.size() == 2 && first ? indexOf(first->options, parts[0]) : std::nullopt;
        if (!i) return notAnEntry;
        if (std::string failure = step("choose", std::to_string(*i)); !failure.empty()) return failure;
        // Looked up only after the first choice is made, so that the options searched are those
        // standing after it.
        engine::Dropdown* second = listOf(board.dropdown2);
        auto j = second ? indexOf(second->options, parts[1]) : std::nullopt;
        if (!j) return notAnEntry;
        return step("choose2", std::to_string(*j));
    }
    case net::QuestionKind::Blank: return step("type", anything ? kSurveyText : content.answer);
    case net::QuestionKind::Unknown: return {};  // nothing to fill: the board sends an empty text
    }
    return {};
}

// Waits for the result screen and, when rewards are really sent, for their requests to settle. A
// dry run leaves after a second.
Task<bool> RehearsalPlayer::PlayResult() {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    std::function<bool()> shown = [&w] { return w.sceneName() == "Reward"; };
    if (!co_await Reach(shown, 10, UntilBlocked::Wait)) {
        fail("結果畫面沒有出現");
        co_return false;
    }
    reached("結果");
    if (!plan.withRewards) {
        co_await engine::seconds(1);  // the screen starts its rewards; the hold keeps them
        co_return true;
    }
    auto& requests = net::Requests::Instance(world());
    const std::string group = net::missionGroup(gm.selectMsnId);
    std::function<bool()> settled = [&requests, group] { return !requests.unsettled(group); };
    // Gives the screen time to start its requests; a check made before that could find nothing
    // unsettled and end too soon.
    co_await engine::seconds(1);
    if (co_await Reach(settled, 30)) co_return true;
    fail("結果畫面的獎勵 30 秒內沒有送達");
    co_return false;
}

// Opens a web page mission and waits for the page to report itself loaded. It returns whether that
// happened; an address that could not be fetched is noted as a problem apart from it.
Task<bool> RehearsalPlayer::PlayPage(DriverHands& hands) {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    reached("網頁");
    // Taken before the address is asked for, because the page may finish loading while that answer
    // is still on its way.
    const std::size_t mark = watches.lines->mark();
    const std::string address = gm.msnInfo ? gm.msnInfo->msn_content : std::string();
    // Other addresses, an empty one included, cannot be asked for this way and are judged by the
    // loading alone.
    if (address.starts_with("http://") || address.starts_with("https://")) {
        // The web view shows a missing file's error page as any other page: the file is asked apart.
        platform::HttpResponse answer = co_await engine::http(net::plainGet(address));
        if (!answer.error.empty())
            fail("網頁檔案不存在或無法取得：" + shownAddress(address) + "（" + answer.error + "）");
    }
    std::function<bool()> loaded = [this, mark] { return seen(watches.lines->since(mark), "CallOnLoaded["); };
    const bool shown = co_await Reach(loaded, 15);
    // With a blocking problem already noted, a second one about the wait would add nothing.
    if (!shown && !blocked()) fail("網頁 15 秒內沒有載入完成");
    co_await engine::seconds(1);  // the page may talk to the client
    // The page is left even when it did not load, so that the mission does not stay open.
    if (engine::SceneObject* back = w.find("BackButton")) co_await hands.tap(*back);
    co_return shown;
}

// Puts the writes of the result stage into words, in the order they came. Needs a mission being
// played, as it reads its record and writes through playing_.
std::vector<std::string> RehearsalPlayer::resultsOf() const {
    const Playing& p = *playing_;
    std::vector<std::string> out;
    std::vector<std::string> points;
    for (const auto& reward : p.record.reward)
        if (reward.rwd_type == net::RewardKind::Point) points.push_back(reward.rwd_content.point);
    // Point rewards are paired with reward writes by order. With rewards "5" and "10", the first
    // write reads 5 ZEL and the second 10 ZEL; a third has no partner and shows the points field
    // of its own form, marked as base units.
    std::size_t nextPoint = 0;
    const char* how = plan.withRewards ? "已送出：" : "會送出（排練沒有送出）：";
    for (const net::Write& write : p.results) {
        std::string what;
        // The first pair of that name, or an empty text when the form has none.
        auto field = [&write](std::string_view name) {
            for (const auto& [key, value] : write.form.pairs())
                if (key == name) return value;
            return std::string();
        };
        switch (write.endpoint) {
        case net::Endpoint::SendRewards:
            what = "發送 " + (nextPoint < points.size() ? points[nextPoint++] : field("points") + " 基本單位") + " ZEL";
            break;
        case net::Endpoint::IncreaseTag: what = "勳章 " + field("tag"); break;
        case net::Endpoint::AddMemberInfoInActivity: what = "儲存會員資料"; break;
        case net::Endpoint::EndMsn: what = "結束任務"; break;
        case net::Endpoint::AbortMsn: what = "放棄任務"; break;
        default: what = std::string(net::endpointRow(write.endpoint).path); break;
        }
        out.push_back(how + what);
    }
    return out;
}

}  // namespace kest::app
