/*
 * Turns the HTTP answers of the Graph API into codes, poll states and share results. Each reader
 * parses the body without exceptions and looks for a Graph error object, then falls back on the
 * HTTP layer's error and on missing fields. The readers keep no state, so they can run on
 * different threads at once.
 */
#include "backends/facebook/graph_wire.hpp"

#include <nlohmann/json.hpp>

namespace kest::backends::graph {

namespace {

using nlohmann::json;

// Subcodes of the Graph error 31 while a device login is under way.
constexpr int kAuthorizationPending = 1349174;
constexpr int kSlowDown = 1349172;  // polled too often: the next poll comes at the interval anyway
constexpr int kCodeExpired = 1349152;
constexpr int kDialogCancelled = 4201;
// What Facebook documents when an answer leaves the timing out.
constexpr std::chrono::seconds kDefaultInterval{5};
constexpr std::chrono::seconds kDefaultLifetime{420};

// The false turns exceptions off: a body that is not JSON, such as an HTML error page, becomes a
// discarded value for which is_object() is false.
json parse(const std::string& body) { return json::parse(body, nullptr, false); }

// The pointer leads into `body`, which must outlive it; callers therefore keep the parsed body in
// a local variable.
const json* graphError(const json& body) {
    if (!body.is_object()) return nullptr;
    auto it = body.find("error");
    return it != body.end() && it->is_object() ? &*it : nullptr;
}

std::string textOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole number of seconds, or `absent` when the answer leaves it out.
std::chrono::seconds secondsOf(const json& object, const char* key, std::chrono::seconds absent) {
    auto it = object.find(key);
    // Only a JSON integer counts: 5 is taken, while "5" or 5.5 gives `absent`.
    return it != object.end() && it->is_number_integer() ? std::chrono::seconds(it->get<long long>()) : absent;
}

int numberOf(const json& error, const char* key) {
    auto it = error.find(key);
    // 0 stands for a missing number and matches none of the codes above.
    return it != error.end() && it->is_number_integer() ? it->get<int>() : 0;
}

}  // namespace

std::string errorText(const platform::HttpResponse& answer) {
    json body = parse(answer.body);
    if (const json* error = graphError(body)) {
        std::string message = textOf(*error, "message");
        if (!message.empty()) return message;
    }
    // Reached when the body has no usable message. The result is never empty, so an error always
    // has a text.
    if (!answer.error.empty()) return answer.error;
    return "unexpected answer from Facebook";
}

std::variant<DeviceCode, std::string> readDeviceCode(const platform::HttpResponse& answer) {
    json body = parse(answer.body);
    if (!answer.error.empty() || graphError(body) || !body.is_object()) return errorText(answer);
    DeviceCode device{textOf(body, "code"), textOf(body, "user_code"), textOf(body, "verification_uri"),
                      secondsOf(body, "expires_in", kDefaultLifetime), secondsOf(body, "interval", kDefaultInterval)};
    // The login cannot go on without all three texts, whereas missing times have defaults.
    if (device.code.empty() || device.userCode.empty() || device.verificationUri.empty())
        return std::string("unexpected answer from Facebook");
    return device;
}

PollAnswer readPollAnswer(const platform::HttpResponse& answer) {
    json body = parse(answer.body);
    // Read before answer.error, because a login still waiting is itself reported as a Graph error
    // with a 4xx status.
    if (const json* error = graphError(body)) {
        int subcode = numberOf(*error, "error_subcode");
        if (subcode == kAuthorizationPending || subcode == kSlowDown) return {PollAnswer::State::Pending};
        if (subcode == kCodeExpired) return {PollAnswer::State::Expired};
        return {PollAnswer::State::Failed, {}, errorText(answer)};
    }
    std::string token = body.is_object() ? textOf(body, "access_token") : std::string();
    if (answer.error.empty() && !token.empty()) return {PollAnswer::State::Granted, std::move(token)};
    return {PollAnswer::State::Failed, {}, errorText(answer)};
}

platform::FacebookResult readShareAnswer(const platform::HttpResponse& answer) {
    json body = parse(answer.body);
    if (const json* error = graphError(body)) {
        // This one is compared with "code", unlike the login constants, which are subcodes.
        if (numberOf(*error, "code") == kDialogCancelled) return {{}, true, {}};
        return {errorText(answer), false, {}};
    }
    if (!answer.error.empty() || !body.is_object()) return {errorText(answer), false, {}};
    // A missing "post_id" leaves the id empty but is still a success.
    return {{}, false, answer.body, textOf(body, "post_id")};
}

}  // namespace kest::backends::graph
