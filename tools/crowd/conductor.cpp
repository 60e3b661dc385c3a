/*
 * Conducts the crowd's show over MQTT and measures it. conduct() connects a Baton, waits for the
 * phones, sets the board's phase to Show, publishes numbered colours and texts at the asked rates,
 * then drains what is still on its way and sets Stop. The board is shared with the workers: their
 * slots are summed here for progress and for the drain, while publish times, the last colour and
 * the phase are written here. Answers reach the Baton in client callbacks beside the loop, so its
 * counters are atomic and its uids are locked.
 */
#include "conductor.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "backends/mosquitto/mosquitto_mqtt.hpp"
#include "colour_code.hpp"

namespace kest::crowd {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDrainSeconds = 20;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The conductor's own client: connected again at once whenever it drops (the balancer picks a
// node that is up), subscribed to the status topic.
class Baton {
public:
    explicit Baton(const CrowdOptions& options) : options_(options) {}
    ~Baton() {
        // Set before the wait, so a reconnect thread still in its pause gives up. The detached
        // threads use this object, so it must not go away before their count is back to zero.
        stopping_ = true;
        while (reconnecting_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(clientMutex_);
        client_.disconnect();
    }

    bool open(std::string& error) {
        connect(error);
        // The connection is completed in the background, so this polls for up to 100 * 50 ms = 5
        // s. An error text already given by connect() is kept.
        for (int i = 0; i < 100 && !client_.isConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!client_.isConnected() && error.empty()) error = "the conductor could not connect: " + lostReason();
        return client_.isConnected();
    }
    bool send(const std::string& payload) {
        std::lock_guard lock(clientMutex_);
        return client_.publish(options_.topic + "/action", payload, 2, false);
    }
    long answers() const { return answers_; }
    // Uids heard on the status topic.
    std::vector<std::string> uids() {
        // Hands out a copy, so the caller can pick from it while new answers come in.
        std::lock_guard lock(uidsMutex_);
        return {uids_.begin(), uids_.end()};
    }
    std::string lostReason() {
        std::lock_guard lock(uidsMutex_);
        return lostReason_;
    }

private:
    void connect(std::string& error) {
        platform::MqttEvents events;
        // Subscribing here and not once after open() means that each reconnection subscribes
        // again.
        events.connected = [this] { client_.subscribe(options_.topic + "/status", 0); };
        events.lost = [this](const std::string& reason) {
            {
                std::lock_guard lock(uidsMutex_);
                lostReason_ = reason;
            }
            // Not from the callback itself: connect() waits for the loop's thread.
            ++reconnecting_;
            // The count was raised before the thread starts, so the destructor cannot miss it.
            // Each try builds new events, and a later loss starts the next one.
            std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                std::string ignored;
                if (!stopping_) connect(ignored);
                // Must stay the thread's last use of the object: at zero the destructor goes on.
                --reconnecting_;
            }).detach();
        };
        events.message = [this](const std::string&, const std::string& payload) {
            // Counts every message, while the set below keeps a uid only once however often it
            // answers.
            ++answers_;
            std::lock_guard lock(uidsMutex_);
            uids_.insert(payload);
        };
        // Only the first address is used, and the list must not be empty.
        const BrokerAddress& broker = options_.brokers.front();
        std::lock_guard lock(clientMutex_);  // a reconnect runs beside the show's sends
        client_.connect({broker.host, broker.port, "kest-crowd-conductor", 60}, std::move(events), error);
    }

    // Held by reference, so the options must outlive the Baton.
    const CrowdOptions& options_;
    backends::MosquittoMqtt client_;
    std::mutex clientMutex_;  // connect, publish and disconnect come from more than one thread
    std::atomic<bool> stopping_{false};
    std::atomic<int> reconnecting_{0};
    std::atomic<long> answers_{0};
    // Guards both uids_ and lostReason_. It is separate from clientMutex_, so a callback can note
    // an answer while a publish holds the client.
    std::mutex uidsMutex_;
    std::set<std::string> uids_;
    std::string lostReason_;
};

struct Totals {
    long phones = 0, connected = 0, everConnected = 0, failures = 0, reconnects = 0, answers = 0;
};

// The slots are read one after another, so the totals are not one instant's picture if workers
// count meanwhile.
Totals sum(const Board& board, int workers) {
    Totals t;
    for (int i = 0; i < workers; ++i) {
        const WorkerSlot& w = board.workers[i];
        t.phones += w.phones;
        t.connected += w.connected;
        t.everConnected += w.everConnected;
        t.failures += w.failures;
        t.reconnects += w.reconnects;
        t.answers += w.answers;
    }
    return t;
}

void progress(const char* phase, double seconds, const Totals& t, long answersPerSecond) {
    std::fprintf(stderr, "crowd: %s %5.1f s: %ld phones, %ld connected, %ld failed, %ld reconnected, %ld answers/s\n",
                 phase, seconds, t.phones, t.connected, t.failures, t.reconnects, answersPerSecond);
}

// Everything the phones count as they take the show in.
long movement(const Board& board, int workers) {
    // The sum is no figure of its own; the drain only looks at whether it has changed.
    long sum = 0;
    for (int i = 0; i < workers; ++i) {
        const WorkerSlot& w = board.workers[i];
        sum += w.colours + w.answers + w.textsRight + w.textsWrong + w.duplicates;
    }
    return sum;
}

// Pads the uid with zeros to eight characters: "1F3" becomes "000001F3". The min() keeps a longer
// uid from wrapping the unsigned subtraction; it is passed on whole.
std::string target(const std::string& uid) { return std::string(8 - std::min<std::size_t>(8, uid.size()), '0') + uid; }

}  // namespace

// Returns false, with `error` filled, only when the conductor itself cannot connect. Phones that
// stay away do not stop the show. Both ways out set Stop on the board.
bool conduct(const CrowdOptions& options, int workers, Board& board, ConductorFigures& figures, std::string& error) {
    Baton baton(options);
    if (!baton.open(error)) {
        board.phase = Phase::Stop;
        return false;
    }
    const auto start = Clock::now();
    long lastAnswers = 0;
    auto nextLine = start + std::chrono::seconds(1);
    auto line = [&](const char* phase, double seconds) {
        if (Clock::now() < nextLine) return;
        // Moves on from the planned time and not from now, so after a stall the missed lines
        // follow one per call.
        nextLine += std::chrono::seconds(1);
        long heard = baton.answers();
        progress(phase, seconds, sum(board, workers), heard - lastAnswers);
        lastAnswers = heard;
    };
    // Counts phones that have been connected at least once, so one that dropped again does not
    // hold up the start.
    while (sum(board, workers).everConnected < options.phones && since(start) < options.connectWait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        line("connecting", since(start));
    }
    // Left untouched when some phones never came, so the caller's initial value marks that case.
    if (sum(board, workers).everConnected == options.phones) figures.connectSeconds = since(start);

    const long answersBefore = baton.answers();
    board.phase = Phase::Show;
    const auto showStart = Clock::now();
    std::mt19937 random(std::random_device{}());
    int colour = 0, texts = 0;
    auto pause = [](double perSecond) {
        // A rate of 4 gives a pause of 0.25 s. A rate of zero gives a million seconds, far beyond
        // a show; the first colour is still due at once, as nextColour starts at showStart.
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(perSecond > 0 ? 1 / perSecond : 1e6));
    };
    const Clock::duration colourPause = pause(options.rate), textPause = pause(options.texts);
    Clock::time_point nextColour = showStart, nextText = showStart + textPause / 2;
    while (since(showStart) < options.seconds) {
        const auto now = Clock::now();
        // The bound keeps `colour` a valid index of publishedAt; once the numbers are used up, no
        // more colours go out.
        if (options.show && now >= nextColour && colour + 1 < kMaxColours) {
            nextColour += colourPause;
            ++colour;
            // Stamped before sending, because a phone may have the colour before send() returns.
            board.publishedAt[colour] = nowNanos();
            if (baton.send("FFFFFFFF<c>" + colourText(colour))) board.lastColour = colour;
            else board.publishedAt[colour] = 0;  // not sent: no phone can have it
            // After a failed send this takes the number back, so the next try uses it again and
            // the published numbers have no gaps.
            colour = board.lastColour;
        }
        if (options.show && now >= nextText) {
            // Moves on even when no uid has been heard yet; that text is skipped, not saved up.
            nextText += textPause;
            auto uids = baton.uids();
            if (!uids.empty()) {
                const std::string& uid = uids[std::uniform_int_distribution<std::size_t>(0, uids.size() - 1)(random)];
                // The text's number is used up only by a successful send, so `texts` is both the
                // count and the last number sent.
                if (baton.send(target(uid) + "<t>第 " + std::to_string(texts + 1) + " 則，給〔" + uid + "〕")) ++texts;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        line("show", since(showStart));
    }
    figures.showSeconds = since(showStart);
    // What is on its way still arrives: the last colours, texts and answers. Until nothing has
    // moved for a second (a loaded broker may be seconds behind), at most kDrainSeconds.
    const auto drain = Clock::now();
    auto lastMove = drain;
    // No sum is negative, so the first pass always counts as movement and the drain lasts at least
    // about a second.
    long moved = -1;
    while (since(lastMove) < 1 && since(drain) < kDrainSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = movement(board, workers) + baton.answers();
        if (now != moved) lastMove = Clock::now();
        moved = now;
        line("draining", since(showStart));
    }
    figures.drainSeconds = since(drain);
    figures.answersHeard = baton.answers() - answersBefore;
    figures.textsSent = texts;
    // Stored before the phase changes, so a worker that sees Stop finds the final count.
    board.textsSent = texts;
    board.phase = Phase::Stop;
    return true;
}

}  // namespace kest::crowd
