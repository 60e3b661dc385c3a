#include "app/rehearsal_player.hpp"

#include <algorithm>
#include <set>

#include "engine/awaitables.hpp"
#include "engine/callback.hpp"
#include "engine/elements.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "hex/local_time.hpp"
#include "net/record_reader.hpp"
#include "platform/ethereum.hpp"
#include "platform/prefs.hpp"
#include "app/rehearsal_problems.hpp"

namespace kest::app {

using engine::Task;
using flow::GameManager;

namespace {

// A balance query of this address answers from any node that is up.
constexpr const char* kAnyAddress = "0x0000000000000000000000000000000000000000";

// Where a mission comes in the play: the activity's first mission opens the others; a mission
// whose QR trigger looks a member tag up brings the member record that a "matching" trigger
// then reads, as an attendee who shows a tag first has one.
int playOrder(const net::mission& mission, int firstId) {
    if (mission.msn_id == firstId) return 0;
    for (const auto& group : mission.trigger)
        for (const auto& t : group.and_triggers)
            if (t.tgr_type == net::TriggerKind::QrCode && t.tgr_content.type == net::QrKind::Api) return 1;
    return 2;
}

// An object of the scene on screen: it goes when another scene is loaded.
engine::Ref<engine::SceneObject> markScene(engine::World& world) { return world.create("RehearsalSceneMark").self(); }

bool paysTokens(const net::mission& mission) {
    return std::any_of(mission.reward.begin(), mission.reward.end(),
                       [](const net::missionReward& r) { return r.rwd_type == net::RewardKind::Point; });
}

}  // namespace

std::shared_ptr<RehearsalRun> startRehearsal(engine::World& world, RehearsalPlan plan, RehearsalWatches watches,
                                             std::function<void(const std::string&)> progress) {
    auto run = std::make_shared<RehearsalRun>();
    run->report.withRewards = plan.withRewards;
    auto& holder = world.create("Rehearsal");
    holder.surviveLoads = true;
    auto& player = holder.add<RehearsalPlayer>();
    player.plan = std::move(plan);
    player.watches = std::move(watches);
    player.progress = std::move(progress);
    player.run = run;
    return run;
}

void RehearsalPlayer::Start() {
    run->report.server = world().settings().server;
    // Whatever screen asks, a dry run pays nothing and ends nothing; the writes are noted either
    // way for the report. The survey's answers always go, as a sheet that expects another count
    // shows only in the server's reply.
    net::Requests::Instance(world()).withhold = [self = object().ref<RehearsalPlayer>(),
                                                 dryRun = !plan.withRewards](const net::Write& write) {
        if (write.endpoint == net::Endpoint::Survey) return false;
        if (auto* player = self.get(); player && player->playing_) player->playing_->results.push_back(write);
        return dryRun;
    };
    object().start(Play());
}

void RehearsalPlayer::OnDestroy() {
    // The hold stays: a write after the player's end must not leave either.
    if (run) run->done = true;
}

Task<bool> RehearsalPlayer::Reach(std::function<bool()> done, double limit, UntilBlocked blocking) {
    // A blocking problem wins over what it leads to (a survey refused shows its first question
    // again, which is no reason to answer it once more).
    const double until = world().time() + limit;
    for (;;) {
        if (blocking == UntilBlocked::Stop && blocked()) co_return false;
        if (done()) co_return true;
        if (world().time() > until) co_return false;
        co_await engine::nextFrame();
    }
}

Task<> RehearsalPlayer::Play() {
    const auto started = std::chrono::steady_clock::now();
    DriverHands hands(world());
    if (co_await SignIn(hands)) {
        GameManager& gm = GameManager::Instance(world());
        std::set<int> wanted(plan.activityIds.begin(), plan.activityIds.end());
        const std::vector<net::activity> activities = gm.acts->data;
        for (const net::activity& activity : activities)
            if (wanted.empty() || wanted.erase(activity.act_id)) co_await RehearseActivity(hands, activity);
        for (int missing : wanted) {
            MissionReport absent{.activityId = missing, .activityName = "活動 " + std::to_string(missing),
                                 .missionName = "（整個活動）", .verdict = Verdict::Failed};
            absent.problems.push_back({"伺服器的活動清單裡沒有這個活動", true});
            run->report.missions.push_back(std::move(absent));
        }
    }
    run->report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    logLine("rehearse: all missions played");
    run->done = true;
}

Task<bool> RehearsalPlayer::SignIn(DriverHands& hands) {
    engine::World& w = world();
    std::function<bool()> listed = [&w] {
        auto* gm = GameManager::Existing(w);
        return gm && gm->loginState == flow::LoginState::Login && gm->acts.has_value();
    };
    std::function<bool()> askedToSignIn = [&w, listed] { return w.sceneName() == "login" || listed(); };
    co_await hands.waitFor(askedToSignIn, 15);
    if (w.sceneName() == "login") {
        if (progress) progress("rehearse: 登入中（沒有儲存的登入，使用 Facebook 裝置登入）");
        co_await engine::seconds(1.5);  // the login screen's logo lands first
        if (engine::SceneObject* logo = w.find("FbLogo")) co_await hands.tap(*logo);
    }
    // A device sign-in against the real Facebook waits for a person to enter the code that the
    // login screen shows: the organiser is told it too.
    std::string told;
    std::function<bool()> listedOrTold = [this, &w, &told, listed] {
        engine::SceneObject* message = w.find("MsgText");
        engine::Text* text = message ? message->get<engine::Text>() : nullptr;
        if (text && text->text.starts_with("請在 ") && text->text != told) {
            told = text->text;
            if (progress) progress("rehearse: " + safeLogText(told));
        }
        return listed();
    };
    if (co_await hands.waitFor(listedOrTold, 90)) co_return true;
    run->report.signInProblem = w.sceneName() == "login" ? "90 秒內沒有完成 Facebook 登入"
                                                         : "活動伺服器 90 秒內沒有給出活動清單";
    co_return false;
}

Task<std::optional<net::missionList>> RehearsalPlayer::ReadMissions(int activityId) {
    GameManager& gm = GameManager::Instance(world());
    const std::string id = std::to_string(activityId);
    // Named first: g++ 12 destroys lambdas and braced values inside a co_await expression twice.
    std::function<platform::HttpRequest()> build = [this, &gm, id] {
        return net::buildRequest(gm.domain, net::Endpoint::GetMsnList, id, nullptr, *world().services().prefs);
    };
    net::ReadOptions options{.errorPrefix = "rehearse: www error ", .tries = 3};
    net::Reply reply = co_await net::Requests::Instance(world()).read(build, std::move(options));
    if (reply.outcome != net::Outcome::Answered) co_return std::nullopt;
    try {
        co_return net::readAnswer<net::missionList>(reply.response.body, {.empty = "empty answer to getMsnList"});
    } catch (const net::ReadError& e) {
        logError(std::string("rehearse: ") + e.what() + "; the activity is not played");
        co_return std::nullopt;
    }
}

Task<std::string> RehearsalPlayer::ProbeChain(std::string rpcUrl) {
    platform::Ethereum* chain = world().services().ethereum;
    if (!chain) co_return "no chain client";
    auto ask = [chain, rpcUrl](engine::Done<platform::BalanceResult> done) { chain->balance(rpcUrl, kAnyAddress, std::move(done)); };
    platform::BalanceResult answer = co_await engine::callback<platform::BalanceResult>(ask);
    co_return answer.error;
}

Task<> RehearsalPlayer::RehearseActivity(DriverHands& hands, const net::activity& activity) {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    auto mark = markScene(w);
    gm.SelectActivity(activity.act_id);
    std::function<bool()> board = [&w, &mark] { return !mark && w.sceneName() == "hexMain"; };
    if (!activity.act_scene.empty() && activity.act_scene != "hexMain") {
        // An activity with a screen of its own opens it first; its "開始任務" leads to the board.
        std::function<bool()> opening = [&w, &mark, scene = activity.act_scene] { return !mark && w.sceneName() == scene; };
        co_await hands.waitFor(opening, 10);
        mark = markScene(w);
        gm.SelectActivity();
    }
    co_await hands.waitFor(board, 10);

    auto list = co_await ReadMissions(activity.act_id);
    if (!list || list->data.empty()) {
        MissionReport none{.activityId = activity.act_id, .activityName = activity.act_name,
                           .missionName = "（任務清單）", .verdict = Verdict::Failed};
        none.problems.push_back({list ? "這個活動沒有任務" : "任務清單無法讀取", true});
        run->report.missions.push_back(std::move(none));
        co_return;
    }
    std::vector<net::mission> missions = list->data;
    // The controller's own list has come once it knows the activity's first mission.
    std::function<bool()> known = [&gm, first = missions.front().msn_id] { return gm.firstMsnId == first; };
    co_await hands.waitFor(known, 10);
    gateOpen_ = gm.firstMsnDone > 0;

    chainProblem_.clear();
    if (std::any_of(missions.begin(), missions.end(), paysTokens)) {
        std::string error = co_await ProbeChain(activity.act_point_server);
        if (!error.empty())
            chainProblem_ = "活動的代幣鏈 " + shownAddress(activity.act_point_server) + " 無法連線（" + error +
                            "），代幣獎勵發不出去";
    }
    const int firstId = missions.front().msn_id;
    std::stable_sort(missions.begin(), missions.end(), [firstId](const net::mission& a, const net::mission& b) {
        return playOrder(a, firstId) < playOrder(b, firstId);
    });
    for (const net::mission& mission : missions) co_await RehearseMission(hands, activity, mission);
}

Task<> RehearsalPlayer::RehearseMission(DriverHands& hands, const net::activity& activity, const net::mission& mission) {
    GameManager& gm = GameManager::Instance(world());
    engine::World& w = world();
    playing_ = std::make_shared<Playing>();
    Playing& p = *playing_;
    p.record = mission;
    p.report = {.activityId = activity.act_id, .activityName = activity.act_name, .missionId = mission.msn_id,
                .missionName = mission.msn_name};
    p.linesMark = watches.lines->mark();
    p.exchangesMark = watches.exchanges->mark();
    p.startedAt = w.time();
    p.startedWall = std::chrono::steady_clock::now();
    const std::string title = "[" + std::to_string(++played_) + "] " + activity.act_name + " › " + mission.msn_name;
    if (progress) progress("rehearse: " + title + " …");

    const auto now = hex::toLocal(w.now());
    const auto begins = hex::parseLocalDateTime(mission.msn_start_time);
    const auto ends = hex::parseLocalDateTime(mission.msn_end_time);
    const bool first = mission.msn_id == gm.firstMsnId;
    if (begins && hex::secondsBetween(now, *begins) > 0) {
        finishMission(Verdict::NotStarted);
    } else if (ends && hex::secondsBetween(now, *ends) < 0) {
        finishMission(Verdict::Ended);
    } else if (!first && !gateOpen_) {
        fail("請先完成「" + gm.firstMsnTitle + "」：它沒有通過排練，這個任務還鎖著");
        finishMission(Verdict::Failed);
    } else {
        if (!chainProblem_.empty() && paysTokens(mission)) p.found.push_back({chainProblem_, true});
        // A dry run never ends the first mission on the server, so the rehearsal opens its gate
        // itself once it has passed here, as the server's record would after a real visit.
        if (gateOpen_) gm.firstMsnDone = std::max(gm.firstMsnDone, 1);
        auto mark = markScene(w);
        gm.SelectMission(mission.msn_id);
        std::function<bool()> opened = [&w, &gm, &mark, id = mission.msn_id] {
            const std::string& s = w.sceneName();
            return !mark && gm.msnInfo && gm.msnInfo->msn_id == id &&
                   (s == "Mission" || s == "WebView" || s == "Reward" || s == "UserInfo");
        };
        bool passed = false;
        if (!co_await Reach(opened, 10)) {
            fail("任務資料沒有載入");
        } else if (w.sceneName() == "WebView") {
            passed = co_await PlayPage(hands);
        } else if (w.sceneName() == "UserInfo") {
            reached("會員頁");
            p.found.push_back({"這個帳號已完成過此任務：開啟的是會員頁", false});
            passed = true;
        } else if (w.sceneName() == "Reward") {
            p.found.push_back({"這個帳號已完成過此任務：只看了結果畫面", false});
            passed = co_await PlayResult();
        } else {
            reached("任務");
            std::function<bool()> begun = [&gm] { return gm.state == flow::KestState::Mission; };
            engine::SceneObject* tile = nullptr;
            if (!co_await Reach(begun, 5) || !(tile = w.find("MissionHex"))) {
                fail("任務面板沒有開放開始按鈕");
            } else {
                co_await hands.tap(*tile);
                passed = co_await PlayTrigger(hands) && co_await PlayKeeper(hands);
                // A light mission ends with its keeper; the others go on to their result.
                if (passed && gm.state == flow::KestState::Reward) passed = co_await PlayResult();
            }
        }
        const auto seen = problemsSeen();
        const bool blocking = std::any_of(seen.begin(), seen.end(), [](const Problem& pr) { return pr.blocking; });
        finishMission(passed && !blocking ? Verdict::Passed : Verdict::Failed);
        if (!passed) co_await LeaveMission(hands);
        // An attendee who reached the result has ended the mission, whatever its rewards met.
        const auto& stages = run->report.missions.back().stages;
        if (first && (passed || std::find(stages.begin(), stages.end(), "結果") != stages.end())) gateOpen_ = true;
    }
    const MissionReport& done = run->report.missions.back();
    if (progress) {
        std::string line = "rehearse: " + title + "：" + verdictWords(done.verdict);
        if (auto problem = firstProblem(done); !problem.empty()) line += "（" + problem + "）";
        progress(safeLogText(line));
    }
    playing_.reset();
}

Task<> RehearsalPlayer::LeaveMission(DriverHands& hands) {
    // Back on the activity's board, so that what the stuck screen still awaits finds it gone.
    engine::World& w = world();
    auto mark = markScene(w);
    GameManager::Instance(w).SelectActivity();
    std::function<bool()> board = [&w, &mark] { return !mark && w.sceneName() == "hexMain"; };
    co_await hands.waitFor(board, 10);
    co_await engine::seconds(0.5);  // the board's mission list lands
}

bool RehearsalPlayer::blocked() const {
    if (!playing_) return false;
    for (const auto& line : watches.lines->since(playing_->linesMark))
        if (auto problem = problemOfLine(line); problem && problem->blocking) return true;
    return false;
}

void RehearsalPlayer::fail(std::string why) { playing_->found.push_back({std::move(why), true}); }

std::vector<Problem> RehearsalPlayer::problemsSeen() const {
    std::vector<Problem> out;
    auto add = [&out](Problem problem) {
        for (const auto& known : out)
            if (known.text == problem.text) return;
        out.push_back(std::move(problem));
    };
    for (const auto& line : watches.lines->since(playing_->linesMark))
        if (auto problem = problemOfLine(line)) add(std::move(*problem));
    for (const auto& exchange : watches.exchanges->since(playing_->exchangesMark))
        if (auto problem = problemOfExchange(exchange)) add(std::move(*problem));
    for (const auto& problem : playing_->found) add(problem);
    return out;
}

void RehearsalPlayer::finishMission(Verdict verdict) {
    Playing& p = *playing_;
    p.report.verdict = verdict;
    p.report.seconds = world().time() - p.startedAt;
    p.report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.startedWall).count();
    if (verdict == Verdict::Passed || verdict == Verdict::Failed) {
        p.report.problems = problemsSeen();
        p.report.results = resultsOf();
    }
    run->report.missions.push_back(p.report);
}

}  // namespace kest::app
