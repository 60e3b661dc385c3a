/*
 * Prints the stored writes as text, one line each, in the order the store lists them, with the
 * state as a word and the time in UTC. An empty outbox gets a line of its own and is no failure:
 * the result is 0 either way.
 */
#include "app/outbox_command.hpp"

#include <ctime>
#include <ostream>

#include "engine/log.hpp"

namespace kest::app {
namespace {

const char* stateWord(platform::WriteState state) {
    switch (state) {
    case platform::WriteState::Queued: return "queued";
    case platform::WriteState::Sending: return "sending";
    case platform::WriteState::Unknown: return "unknown";
    }
    return "unknown";
}

// Integer division drops the milliseconds: 1500 becomes 1 and prints as "1970-01-01T00:00:01Z".
std::string utcTime(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    char text[32] = "?";
    // gmtime_r returns null when the year does not fit, and the text then stays "?".
    if (gmtime_r(&seconds, &parts)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

int listOutbox(const platform::OutboxStore& outbox, std::ostream& out) {
    const auto entries = outbox.list();
    if (entries.empty()) out << "the outbox is empty\n";
    for (const auto& e : entries) {
        // Outside texts are written as the log writes them, so no control byte reaches a terminal.
        out << e.id << "  " << stateWord(e.state) << "  " << utcTime(e.createdMs) << "  " << safeLogText(e.group) << "  "
            << safeLogText(e.endpoint) << "  " << safeLogText(e.url) << "  " << safeLogText(e.note) << "  "
            << safeLogText(e.body) << "\n";
    }
    return 0;
}

}  // namespace kest::app
