/*
 * Runs a whole rehearsal from the command line: reads the tags, plays the missions in a headless
 * client whose HTTP and log are watched, then writes the table and any report files. The client
 * exists only while the missions are played; the shared run outlives it and holds the report. The
 * exit code is 2 for a file that cannot be read or written, 1 for a stopped run or a failure, and
 * otherwise 0.
 */
#include "app/rehearse_command.hpp"

#include <fstream>
#include <sstream>

#include "app/client.hpp"
#include "app/frame_loop.hpp"
#include "platform/system.hpp"
#include "scenes/scenes.hpp"

namespace kest::app {
namespace {

// The photo a photo mission shares when no --pick-photo names another.
constexpr const char* kRehearsalPhoto = KEST_SHIPPED_DATA_DIR "/Images/pic1.png";

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Text after # is dropped and blank lines are skipped. A single word is the general tag, of which
// the first one counts; "12 ABC" gives mission 12 the tag ABC, and a later line for the same
// mission replaces it.
void readTags(const std::string& text, RehearsalPlan& plan) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w.size() == 1) {
            if (plan.tag.empty()) plan.tag = w[0];
            continue;
        }
        int mission = 0;
        // The digits are checked before stoi runs, so it is not given words or signs. Mission 0 is
        // refused.
        if (w.size() != 2 || w[0].find_first_not_of("0123456789") != std::string::npos || (mission = std::stoi(w[0])) <= 0)
            throw std::runtime_error("tags line " + std::to_string(number) + ": expected TAG or MISSION_ID TAG");
        plan.missionTags[mission] = w[1];
    }
}

int runRehearsal(const CommandLine& cl, AppSettings settings, const RehearsalRunOptions& options) {
    std::ostream& out = options.out;
    std::ostream& err = options.err;
    RehearsalPlan plan{.activityIds = cl.rehearse.activityIds, .withRewards = cl.rehearse.withRewards};
    try {
        if (!cl.rehearse.tagsFile.empty()) readTags(fileText(cl.rehearse.tagsFile), plan);
    } catch (const std::exception& e) {
        err << "kest rehearse: " << e.what() << "\n";
        return 2;
    }
    if (settings.pickPhoto.empty()) settings.pickPhoto = kRehearsalPhoto;

    RehearsalWatches watches{std::make_shared<Journal<Exchange>>(), std::make_shared<Journal<WatchedLine>>()};
    // The log goes to --log-file when given; stderr is the progress lines'.
    LogWatch logWatch(watches.lines, cl.logFile.empty() ? LogForward::Nothing : LogForward::ToPreviousSink);
    auto progress = [&err](const std::string& line) { err << line << std::endl; };
    // Declared outside the block so that the report can still be read once the client is gone.
    std::shared_ptr<RehearsalRun> run;
    {
        Client client(settings, ClientOptions{.wrapHttp = [exchanges = watches.exchanges](std::unique_ptr<platform::Http> http) {
                                                  return std::unique_ptr<platform::Http>(
                                                      std::make_unique<WatchedHttp>(std::move(http), exchanges));
                                              },
                                              .pictureCamera = true});
        // Started before the first scene loads, so the rehearsal is in place from the client's
        // first frame.
        run = startRehearsal(client.world(), std::move(plan), watches, progress);
        client.world().loadSceneNow(scenes::kFirstScene);
        // Asked by the loop: it ends when the rehearsal is done, when the caller wants to stop, or
        // when the system is told to quit.
        auto keepRunning = [&] { return !run->done && !options.stopRequested() && !client.system().quitRequested(); };
        runHeadless(client.world(), {.keepRunning = keepRunning,
                                     .beforeFrame = [&client] { client.beforeFrame({}); },
                                     .clock = settings.clock,
                                     .virtualSeconds = options.virtualSeconds});
    }
    if (!run->done) {
        err << "kest rehearse: stopped before every mission was played\n";
        run->report.signInProblem = run->report.missions.empty() ? "排練在登入前被中止" : run->report.signInProblem;
    }
    // Comes before the files, so the organiser still sees the outcome when one of them cannot be
    // written.
    writeRehearsalTable(run->report, out);
    try {
        if (!cl.rehearse.reportFile.empty()) writeFile(cl.rehearse.reportFile, rehearsalJson(run->report));
        if (!cl.rehearse.junitFile.empty()) writeFile(cl.rehearse.junitFile, rehearsalJunit(run->report));
    } catch (const std::exception& e) {
        err << "kest rehearse: " << e.what() << "\n";
        return 2;
    }
    // A run cut short is not a success, even when every mission played so far has passed.
    if (!run->done) return 1;
    return rehearsalExitCode(run->report);
}

}  // namespace kest::app
