/*
 * Counts what one phone's MQTT client does and otherwise leaves it alone. The callbacks given to
 * connect are wrapped, so each event first updates the worker's slot and then goes on to the
 * original handler. Messages pass through heard, which subtracts the moment the conductor wrote on
 * the board from the arrival time. The loss time stored here is taken and cleared by Phone::frame
 * when the shown colour changes.
 */
#include "counting_mqtt.hpp"

#include "colour_code.hpp"
#include "helpers/color_extensions.hpp"

namespace kest::crowd {

// inner_ is declared last and so destroyed first, while the members its callbacks use still exist.
CountingMqtt::CountingMqtt(backends::EventLoop& loop, Board& board, WorkerSlot& slot)
    : board_(board), slot_(slot), inner_(backends::MosquittoMqtt::Options{.loop = &loop}) {}

bool CountingMqtt::connect(const platform::MqttEndpoint& endpoint, platform::MqttEvents events, std::string& error) {
    // The callbacks run on the loop's thread, one connection at a time.
    auto connected = std::move(events.connected);
    events.connected = [this, connected] {
        if (everConnected_) slot_.reconnects.fetch_add(1, std::memory_order_relaxed);
        else slot_.everConnected.fetch_add(1, std::memory_order_relaxed);
        everConnected_ = connectedNow_ = true;
        slot_.connected.fetch_add(1, std::memory_order_relaxed);
        if (connected) connected();
    };
    auto lost = std::move(events.lost);
    events.lost = [this, lost](const std::string& reason) {
        slot_.failures.fetch_add(1, std::memory_order_relaxed);
        // An attempt that never connected counts as a failure only; lowering connected for it
        // would make the count too small.
        if (connectedNow_) {
            connectedNow_ = false;
            slot_.connected.fetch_sub(1, std::memory_order_relaxed);
            // The exchange succeeds only from 0, so repeated losses keep the earliest time and
            // recovery is measured from there.
            std::int64_t none = 0;
            lostAt.compare_exchange_strong(none, nowNanos());
        }
        if (lost) lost(reason);
    };
    auto message = std::move(events.message);
    events.message = [this, message](const std::string& topic, const std::string& payload) {
        heard(payload);
        if (message) message(topic, payload);
    };
    return inner_.connect(endpoint, std::move(events), error);
}

void CountingMqtt::heard(const std::string& payload) {
    // The prefix is 11 characters long, so a payload of 11 or fewer carries no colour after it.
    if (payload.size() <= 11 || payload.compare(0, 11, "FFFFFFFF<c>") != 0) return;
    auto colour = helpers::ColorExtensions::ParseColor(std::string_view(payload).substr(11));
    const int number = colour ? colourNumber(*colour) : 0;
    if (number <= 0 || number >= kMaxColours) return;
    const std::int64_t at = board_.publishedAt[number].load();
    if (at == 0) return;  // not the conductor's
    // Only rising numbers count as received: after 7, another 7 or a 5 goes to the duplicates and
    // adds no delay.
    if (number <= lastColour_) {
        slot_.duplicates.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    lastColour_ = number;
    received.fetch_add(1, std::memory_order_relaxed);
    slot_.colours.fetch_add(1, std::memory_order_relaxed);
    slot_.arrival.add((nowNanos() - at) / 1000);
}

// An answer counts once the client has accepted it, not when the broker has it.
bool CountingMqtt::publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    const bool queued = inner_.publish(topic, payload, qos, retain);
    if (queued) slot_.answers.fetch_add(1, std::memory_order_relaxed);
    return queued;
}

}  // namespace kest::crowd
