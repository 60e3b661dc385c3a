#pragma once
// The scripted attendee of `kest rehearse`: signs in, then plays every mission of the chosen
// activities through the client's own screens and controllers, as the driver's hands do (taps,
// board answers, pictures before the picture camera), and notes per mission the stages reached,
// the time taken and the problems met. A dry run holds back every write of the result stage
// (payouts, medals, saves, the end of the mission) in net::Requests, so none leaves.
//
// Files: rehearsal_player.cpp (sign-in, activities, missions), rehearsal_stages.cpp (trigger,
// keeper, result and page stages), rehearsal_ar_stage.cpp (the AR triggers).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/driver_verbs.hpp"
#include "app/rehearsal_report.hpp"
#include "app/rehearsal_watch.hpp"
#include "engine/picture.hpp"
#include "engine/scene_object.hpp"
#include "net/records.hpp"
#include "net/requests.hpp"

namespace kest::keeper {
class QuestionBoard;
}

namespace kest::app {

struct RehearsalPlan {
    std::vector<int> activityIds;  // empty: every activity
    // The tag an "api" QR trigger is shown: the mission's own, else `tag`; neither fails it.
    std::map<int, std::string> missionTags;
    std::string tag;
    bool withRewards = false;  // play the result stage for real (test servers only)
};

struct RehearsalRun {
    RehearsalReport report;
    bool done = false;
};

struct RehearsalWatches {
    std::shared_ptr<Journal<Exchange>> exchanges;
    std::shared_ptr<Journal<WatchedLine>> lines;
};

// Attaches the player to a surviving object of the world; `done` tells when it has ended.
// `progress` is told a line as each mission starts and ends.
std::shared_ptr<RehearsalRun> startRehearsal(engine::World& world, RehearsalPlan plan, RehearsalWatches watches,
                                             std::function<void(const std::string&)> progress);

class RehearsalPlayer : public engine::BehaviourOf<RehearsalPlayer> {
public:
    RehearsalPlan plan;
    RehearsalWatches watches;
    std::function<void(const std::string&)> progress;
    std::shared_ptr<RehearsalRun> run;

    void Start() override;
    void OnDestroy() override;

private:
    // The mission being played and what has been seen since it began.
    struct Playing {
        MissionReport report;
        net::mission record;
        std::size_t linesMark = 0, exchangesMark = 0;
        double startedAt = 0;
        std::chrono::steady_clock::time_point startedWall;
        std::vector<net::Write> results;  // the result stage's writes, held back or sent
        std::vector<Problem> found;  // by the player itself (stages, the page, the chain)
    };

    engine::Task<> Play();
    engine::Task<bool> SignIn(DriverHands& hands);
    engine::Task<> RehearseActivity(DriverHands& hands, const net::activity& activity);
    engine::Task<std::optional<net::missionList>> ReadMissions(int activityId);
    engine::Task<std::string> ProbeChain(std::string rpcUrl);
    engine::Task<> RehearseMission(DriverHands& hands, const net::activity& activity, const net::mission& mission);
    // After a mission that could not be completed: back to the activity's board.
    engine::Task<> LeaveMission(DriverHands& hands);
    // ---- stages (rehearsal_stages.cpp); each true when the stage was passed
    engine::Task<bool> PlayTrigger(DriverHands& hands);
    // ---- the AR trigger (rehearsal_ar_stage.cpp)
    engine::Task<bool> PlayArTrigger(DriverHands& hands, const net::trigger& first);
    // The trigger's target picture, fetched or shipped; none (named as a problem) without one.
    engine::Task<engine::PicturePtr> TargetPicture(const std::string& marker);
    // Taps the named control when it is on screen.
    engine::Task<> tapShown(DriverHands& hands, const char* name);
    engine::Task<bool> PlayKeeper(DriverHands& hands);
    engine::Task<bool> AnswerBoards(DriverHands& hands, bool quiz);
    engine::Task<bool> PlayResult();
    engine::Task<bool> PlayPage(DriverHands& hands);

    // Whether a blocking problem ends a wait: mostly, but a screen that shows the problem (the
    // result screen of a payout that cannot be sent) is still reached.
    enum class UntilBlocked { Stop, Wait };
    // True once `done` holds; false when `limit` seconds passed, or a blocking problem came first.
    engine::Task<bool> Reach(std::function<bool()> done, double limit, UntilBlocked blocking = UntilBlocked::Stop);
    bool blocked() const;
    // The stage could not be passed: says so, after any blocking problem that explains it.
    void fail(std::string why);
    void reached(const char* stage) { playing_->report.stages.push_back(stage); }
    void finishMission(Verdict verdict);
    std::vector<Problem> problemsSeen() const;
    std::vector<std::string> resultsOf() const;
    // Fills the board's controls with the right answer of a quiz, or the first entries and
    // "rehearsal" for a survey; the failure in plain words, empty when filled.
    std::string fillBoard(keeper::QuestionBoard& board, bool quiz);
    void showCode(const std::string& code);

    // Shared so that the behaviour stays copyable as every behaviour must; never copied in use.
    std::shared_ptr<Playing> playing_;
    int played_ = 0;
    bool gateOpen_ = false;          // the activity's first mission is done (or passed here)
    std::string chainProblem_;       // the activity's chain, when it cannot be reached
};

}  // namespace kest::app
