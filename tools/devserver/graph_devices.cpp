/*
 * Runs the device login as a small in-memory state machine: start() hands out a code pair,
 * confirm() or elapsed time marks it confirmed, and poll() exchanges it for an access token that
 * isValidToken() then accepts. The public methods take one mutex, which guards both maps. Times
 * come from a steady clock, so changing the system time neither expires nor revives an entry.
 */
#include "graph_devices.hpp"

#include "secrets.hpp"

namespace kest::devserver {
namespace {

// No 0/O or 1/I, so a code read off a screen is typed right the first time.
constexpr std::string_view userCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

}  // namespace

// The caller must already hold mutex_; it is not recursive, so locking it again here would hang.
void GraphDevices::forgetExpired(Clock::time_point now) {
    std::erase_if(pending_, [&](const auto& entry) { return now - entry.second.created >= codeLifetime; });
    std::erase_if(tokens_, [&](const auto& entry) { return now >= entry.second; });
}

GraphDevices::DeviceCode GraphDevices::start() {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    forgetExpired(now);
    DeviceCode device{randomHex(32), randomText(userCodeAlphabet, 8)};
    pending_[device.code] = Pending{device.userCode, now, false, {}};
    return device;
}

GraphDevices::Poll GraphDevices::poll(std::string_view code) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    auto it = pending_.find(code);
    if (it == pending_.end()) return {PollState::unknown, {}};
    Pending& device = it->second;
    // Checked here instead of through forgetExpired(), which would drop the entry first and turn
    // this answer into unknown. The entry goes now, so the next poll does say unknown.
    if (now - device.created >= codeLifetime) {
        pending_.erase(it);
        return {PollState::expired, {}};
    }
    if (!device.confirmed && now - device.created < autoConfirmAfter_) return {PollState::pending, {}};
    device.confirmed = true;
    // Polling again after the confirmation hands out the same token until the code expires.
    if (device.accessToken.empty()) {
        // The token's lifetime starts at this first successful poll, not at confirm().
        device.accessToken = randomHex(32);
        tokens_[device.accessToken] = now + tokenLifetime;
    }
    return {PollState::confirmed, device.accessToken};
}

bool GraphDevices::confirm(std::string_view userCode) {
    std::lock_guard lock(mutex_);
    forgetExpired(Clock::now());
    for (auto& [code, device] : pending_) {
        if (device.userCode == userCode) {
            device.confirmed = true;
            return true;
        }
    }
    return false;
}

bool GraphDevices::isValidToken(std::string_view token) {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    return it != tokens_.end() && Clock::now() < it->second;
}

}  // namespace kest::devserver
