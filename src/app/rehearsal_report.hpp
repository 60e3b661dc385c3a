#pragma once
// What a rehearsal (`kest rehearse`) found, mission by mission, and the forms it is handed on
// in: a table for the organiser, a JSON report and JUnit XML for CI systems. The texts meant
// for organisers are Traditional Chinese, as everything else the client says; the JSON keys and
// verdict codes are English words for programs.
#include <ostream>
#include <string>
#include <vector>

namespace kest::app {

enum class Verdict {
    Passed,      // played to its end
    Failed,      // could not be completed; the first blocking problem says why
    NotStarted,  // its start time is still to come: not playable yet, not a failure
    Ended,       // its end time has passed: not playable any more, not a failure
};

struct Problem {
    std::string text;  // in plain words, with what it leads to
    bool blocking = false;  // the mission cannot be completed because of it
};

struct MissionReport {
    int activityId = 0;
    std::string activityName;
    int missionId = 0;
    std::string missionName;
    std::vector<std::string> stages;  // the stages reached, in order (任務, 觸發, 關卡, 結果, 網頁)
    double seconds = 0;      // on the client's clock (virtual time when it runs virtual)
    double wallSeconds = 0;  // on the wall clock
    Verdict verdict = Verdict::Passed;
    std::vector<Problem> problems;
    // What the result stage would send, held back by a dry run (or sent with --with-rewards).
    std::vector<std::string> results;
};

struct RehearsalReport {
    std::string server;
    bool withRewards = false;
    std::string signInProblem;  // set when the rehearsal could not sign in: no mission was played
    std::vector<MissionReport> missions;
    double wallSeconds = 0;
};

const char* verdictCode(Verdict verdict);   // "passed", "failed", "not_started", "ended"
const char* verdictWords(Verdict verdict);  // 通過, 失敗, 未開始, 已結束

// The first blocking problem, else the first problem; empty when there is none.
std::string firstProblem(const MissionReport& mission);

// 0 only when sign-in worked and every playable mission passed.
int rehearsalExitCode(const RehearsalReport& report);

// One line a mission: mission, stages reached, seconds, verdict, the first problem.
void writeRehearsalTable(const RehearsalReport& report, std::ostream& out);
std::string rehearsalJson(const RehearsalReport& report);
// A test suite per activity, a test case per mission; missions not playable are skipped.
std::string rehearsalJunit(const RehearsalReport& report);

}  // namespace kest::app
