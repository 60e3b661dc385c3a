#pragma once
// The Graph API's side of the device login and of queries: what its answers mean. Graph errors come as {"error":{"message","code","error_subcode",…}} with a 4xx status.
#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/facebook.hpp"
#include "platform/http.hpp"

namespace kest::backends::graph {

// The Graph error's message, else the HTTP layer's error text, else a note that the answer
// was not understood.
std::string errorText(const platform::HttpResponse& answer);

struct DeviceCode {
    std::string code;             // what the device polls with; a secret like a token
    std::string userCode;         // what the user enters
    std::string verificationUri;  // where the user enters it
    std::chrono::seconds expiresIn{0};
    std::chrono::seconds interval{0};
};
// The answer of "device/login": the codes, or the error text.
std::variant<DeviceCode, std::string> readDeviceCode(const platform::HttpResponse& answer);

struct PollAnswer {
    enum class State { Pending, Granted, Expired, Failed } state = State::Failed;
    std::string accessToken;  // Granted
    std::string error;        // Failed
};
// The answer of "device/login_status".
PollAnswer readPollAnswer(const platform::HttpResponse& answer);

// The answer of a photo post: the raw text and its post id; a dialog the user closed
// (Graph error 4201) is a cancel, any other error its text.
platform::FacebookResult readShareAnswer(const platform::HttpResponse& answer);

}  // namespace kest::backends::graph
