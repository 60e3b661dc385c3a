#pragma once
// State of the Graph stand-in's device login: codes handed out, their
// confirmation, and the access tokens they turn into. Kept in memory only, so a
// restart signs every device out of the stand-in (not out of the activity server).
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kest::devserver {

class GraphDevices {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds codeLifetime{420};
    static constexpr std::chrono::seconds tokenLifetime{5183944};

    explicit GraphDevices(std::chrono::duration<double> autoConfirmAfter) : autoConfirmAfter_(autoConfirmAfter) {}

    struct DeviceCode {
        std::string code;      // what the device polls with
        std::string userCode;  // what the person types or follows
    };
    DeviceCode start();

    enum class PollState { pending, confirmed, expired, unknown };
    struct Poll {
        PollState state = PollState::unknown;
        std::string accessToken;  // set once confirmed
    };
    Poll poll(std::string_view code);

    // Confirms a pending code by its user code; false when it is unknown or expired.
    bool confirm(std::string_view userCode);

    bool isValidToken(std::string_view token);

private:
    struct Pending {
        std::string userCode;
        Clock::time_point created;
        bool confirmed = false;
        std::string accessToken;
    };
    void forgetExpired(Clock::time_point now);

    std::chrono::duration<double> autoConfirmAfter_;
    std::mutex mutex_;
    std::map<std::string, Pending, std::less<>> pending_;  // by device code
    std::map<std::string, Clock::time_point, std::less<>> tokens_;  // token -> expiry
};

}  // namespace kest::devserver
