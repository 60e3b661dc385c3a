// The result screen killed with SIGKILL at random moments and started again: whatever the
// moment, no write reaches the activity server twice, and every write the outbox recorded
// reaches it once or is listed as unknown (reaching it at most once). A counting server stands
// in for the activity server; it answers after a random pause and now and then hangs up after
// reading a write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backends/sqlite/sqlite_outbox.hpp"
#include "backends/sqlite/sqlite_prefs.hpp"
#include "child_process.hpp"
#include "net/record_writer.hpp"
#include "net/records.hpp"
#include "raw_http_server.hpp"

extern char** environ;

namespace kest::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRounds = 200;
constexpr int kWorkers = 4;  // rounds run side by side
// The kill comes this long after the stage opens: in half of the rounds early, while the screen
// opens and records its writes; in the others anywhere in the stage or after it.
constexpr auto kEarlyKill = 40ms;
constexpr auto kLateKill = 300ms;
constexpr double kHangUpChance = 0.1;
constexpr auto kPatience = 60s;

// The result screen's writes in the order it records them: each names its round by its first field.
const std::vector<std::string> kWrites = {"/api/app/v1/sendRewards", "/api/app/v1/increaseTag",
                                          "/api/app/v1/addMemberInfoInActivity", "/api/app/v1/endMsn"};

// The activity server's side of the result screen, counting each write by its path and body.
class CountingServer {
public:
    explicit CountingServer(unsigned seed) : random_(seed) {}

    std::map<std::pair<std::string, std::string>, int> writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    int hangUps() {
        std::lock_guard lock(mutex_);
        return hangUps_;
    }
    std::string base() const { return server_.base(); }
    void stop() { server_.stop(); }

private:
    RawReply answer(const RawRequest& request) {
        const std::string path = request.target.substr(0, request.target.find('?'));
        std::lock_guard lock(mutex_);
        RawReply reply{.delay = std::chrono::milliseconds(std::uniform_int_distribution(0, 50)(random_))};
        if (request.method == "POST") {
            ++writes_[{path, request.body}];
            if (std::bernoulli_distribution(kHangUpChance)(random_)) {
                ++hangUps_;
                return {.hangUp = true};
            }
            reply.body = path.ends_with("/sendRewards") ? R"({"retCode":0,"data":{"transaction_id":"t"}})" : R"({"retCode":0})";
        } else if (path.ends_with("/getMemActInfo")) {
            reply.body = memberAnswer();
        } else if (path.ends_with("/getActList")) {
            reply.body = R"({"retCode":0,"response":"","data":[]})";
        } else if (path.ends_with("/checkAppVersion")) {
            reply.body = R"({"retCode":0,"data":{"version":"1.0","force_update":0,"android_link":""}})";
        } else {
            reply.status = 404;
            reply.body = R"({"retCode":1})";
        }
        return reply;
    }

    static std::string memberAnswer() {
        net::SvrMemberInfo record;
        record.data.mbrInfo = R"({"actId":1,"msnId":2,"isSuccess":true})";
        record.data.level.level = 1;
        record.data.level.name = "城市行者";
        record.data.tags.gold = 1;
        return net::writeRecord(record);
    }

    std::mutex mutex_;
    std::mt19937 random_;
    std::map<std::pair<std::string, std::string>, int> writes_;
    int hangUps_ = 0;
    RawHttpServer server_{[this](const RawRequest& r) { return answer(r); }};  // last: stops first
};

// The harness as a child: its stdout read line by line, its stderr in a file.
class Harness {
public:
    Harness(std::vector<std::string> args, const fs::path& log) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::string program = KEST_RESULT_STAGE_BIN;
        std::vector<char*> argv{program.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~Harness() {
        if (running()) ::kill(pid_, SIGKILL);
        if (pid_ > 0 && !reaped_) ::waitpid(pid_, nullptr, 0);
        ::close(out_);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Reads until a line `line` has come, the output ends or the deadline passes.
    bool awaitLine(const std::string& line, Clock::time_point deadline) {
        while (!hasLine(line)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !readSome(int(left))) return hasLine(line);
        }
        return true;
    }
    bool hasLine(const std::string& line) const { return output_.find("\n" + line + "\n") != std::string::npos; }
    const std::string& output() const { return output_; }

    bool running() {
        if (pid_ <= 0 || reaped_) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return !reaped_;
    }
    // SIGKILL now; whether it was still running.
    bool kill() {
        const bool was = running();
        if (was) ::kill(pid_, SIGKILL);
        return was;
    }
    // The exit status once it ended (-1 when killed or past the deadline), its output read to the end.
    int wait(Clock::time_point deadline) {
        while (readSome(100)) {
            if (Clock::now() > deadline) ::kill(pid_, SIGKILL);
        }
        if (!reaped_ && pid_ > 0 && ::waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
        return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    // False once the output has ended.
    bool readSome(int timeoutMs) {
        pollfd waiting{out_, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) <= 0) return true;
        char chunk[512];
        ssize_t got = ::read(out_, chunk, sizeof chunk);
        if (got <= 0) return false;
        output_.append(chunk, std::size_t(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string output_ = "\n";  // so that every line is found as "\n<line>\n"
};

struct Round {
    int id = 0;
    bool killed = false;     // the kill met the stage still running
    int recorded = 0;        // writes the outbox ever held: its ids start at 1
    int queuedAtKill = 0, sendingAtKill = 0;
    std::map<std::string, std::string> unknown;  // path → body, of the entries left unknown
    std::vector<std::string> failures;
};

int everRecorded(const fs::path& file) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "SELECT seq FROM sqlite_sequence WHERE name = 'outbox'",
                     [](void* out, int, char** values, char**) {
                         *static_cast<int*>(out) = std::stoi(values[0]);
                         return 0;
                     },
                     &count, nullptr);
        if (count < 0) count = 0;  // no row: nothing was ever added
    }
    sqlite3_close(db);
    return count;
}

Round playRound(int id, const std::string& server, std::chrono::milliseconds killAfter) {
    Round round{.id = id};
    ScratchDir dir;
    const fs::path data = dir.path() / "data";
    {
        backends::SqlitePrefs prefs(data / "prefs.db");
        prefs.set("COOKIE", "laravel_session=round" + std::to_string(id));
        prefs.set("fbid", "10001");
        prefs.set("mbrInfo", R"({"actId":1,"msnId":2,"isSuccess":true,"msg":"","data":{"username":"小明"}})");
    }
    const fs::path log = dir.path() / "harness.log";
    const std::vector<std::string> args = {data.string(), server, std::to_string(id)};
    auto fail = [&](const std::string& what, const Harness& harness) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        round.failures.push_back("round " + std::to_string(id) + ": " + what + "\nstdout:" + harness.output() +
                                 "stderr:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0));
    };
    {
        Harness stage(args, log);
        if (!stage.awaitLine("stage", Clock::now() + kPatience)) {
            fail("the stage never opened", stage);
            return round;
        }
        const auto killAt = Clock::now() + killAfter;
        while (Clock::now() < killAt && stage.running()) std::this_thread::sleep_for(1ms);
        round.killed = stage.kill();
        const int status = stage.wait(Clock::now() + kPatience);
        if (!round.killed && status != 0) fail("the stage ended with status " + std::to_string(status), stage);
    }
    for (const auto& e : backends::SqliteOutbox(data / "outbox.db").list()) {
        round.queuedAtKill += e.state == platform::WriteState::Queued;
        round.sendingAtKill += e.state == platform::WriteState::Sending;
    }
    {
        Harness restart([&] { auto a = args; a.push_back("--recover"); return a; }(), log);
        const int status = restart.wait(Clock::now() + kPatience);
        if (status != 0 || !restart.hasLine("recovered")) fail("the restart ended with status " + std::to_string(status), restart);
    }
    round.recorded = everRecorded(data / "outbox.db");
    for (const auto& e : backends::SqliteOutbox(data / "outbox.db").list()) {
        if (e.state != platform::WriteState::Unknown)
            round.failures.push_back("round " + std::to_string(id) + ": " + e.endpoint + " left " + e.note);
        round.unknown["/" + e.endpoint] = e.body;
    }
    return round;
}

// The round a write belongs to: the value of its first field, "msn_id=R&…" or "act_id=R&…".
int roundOf(const std::string& body) {
    const auto eq = body.find('='), amp = body.find('&');
    return eq == std::string::npos ? -1 : std::atoi(body.substr(eq + 1, amp - eq - 1).c_str());
}

TEST(OutboxKill, KilledAtAnyMomentOfTheResultStageNoWriteIsReceivedTwiceOrLost) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    CountingServer server(seed);
    std::vector<Round> rounds(kRounds);
    std::atomic<int> next = 0;
    std::atomic<bool> failing = false;  // a round went wrong: the others stay unplayed
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 random(seed + unsigned(w));
            for (int r; !failing && (r = next++) < kRounds;) {
                const auto longest = r % 2 ? kEarlyKill : kLateKill;
                const std::chrono::milliseconds delay(std::uniform_int_distribution<int>(0, int(longest.count()))(random));
                rounds[r] = playRound(r + 1, server.base(), delay);
                if (!rounds[r].failures.empty()) failing = true;
            }
        });
    }
    for (auto& w : workers) w.join();
    server.stop();

    // What the server received, by round and path.
    std::map<std::pair<int, std::string>, std::map<std::string, int>> received;
    for (const auto& [write, count] : server.writes()) {
        EXPECT_EQ(count, 1) << write.first << " " << write.second << " was received " << count << " times";
        received[{roundOf(write.second), write.first}][write.second] = count;
    }
    int played = 0, killed = 0, killedBeforeRecording = 0, recorded = 0, once = 0, unknownReceived = 0, unknownNot = 0;
    int queuedAtKill = 0, sendingAtKill = 0;
    for (const auto& round : rounds) {
        if (round.id == 0) continue;  // unplayed
        ++played;
        for (const auto& f : round.failures) ADD_FAILURE() << f;
        killed += round.killed;
        killedBeforeRecording += round.recorded < int(kWrites.size());
        recorded += round.recorded;
        queuedAtKill += round.queuedAtKill;
        sendingAtKill += round.sendingAtKill;
        for (std::size_t k = 0; k < kWrites.size(); ++k) {
            SCOPED_TRACE("round " + std::to_string(round.id) + " " + kWrites[k]);
            auto got = received.extract({round.id, kWrites[k]});
            const int count = got ? int(got.mapped().size()) : 0;
            ASSERT_LE(count, 1) << "one write arrived with different bodies";
            const auto unknown = round.unknown.find(kWrites[k]);
            if (int(k) >= round.recorded) {
                EXPECT_EQ(count, 0) << "received, yet never recorded";
            } else if (unknown == round.unknown.end()) {
                EXPECT_EQ(count, 1) << "recorded and settled, yet never received: lost";
                once += count == 1;
            } else {
                if (count == 1) {
                    EXPECT_EQ(got.mapped().begin()->first, unknown->second) << "its bytes changed";
                }
                (count == 1 ? unknownReceived : unknownNot) += 1;
            }
        }
    }
    for (const auto& [key, bodies] : received) ADD_FAILURE() << "a write of no round's: " << key.second << " " << key.first;
    std::cout << "outbox kill campaign (seed " << seed << "): " << played << " rounds, " << killed
              << " killed during the stage, " << killedBeforeRecording << " killed before all its writes were recorded, "
              << sendingAtKill << " writes being sent and " << queuedAtKill << " queued at a kill; "
              << recorded << " writes recorded: " << once << " received once, " << unknownReceived + unknownNot
              << " unknown (" << unknownReceived << " of them received, " << unknownNot << " not); " << server.hangUps()
              << " hang-ups by the server\n";
}

}  // namespace
}  // namespace kest::testing
