#pragma once
// What an answer says about a request's effect on the server.
#include <string_view>

#include "platform/http.hpp"

namespace kest::net {

enum class Outcome {
    Answered,        // an answer without error text: the server took it
    Refused,         // the server answered 4xx: it looked at the request and turned it down
    NeverSent,       // no byte left: sending it again cannot make it count twice
    Unknown,         // it may have arrived, but no answer says what became of it (a broken
                     // connection, a 5xx from the server or a proxy in front of it)
    SessionExpired,  // 401: the server no longer knows the session; nothing was done
};

Outcome outcomeOf(const platform::HttpResponse& response);
std::string_view outcomeName(Outcome outcome);

}  // namespace kest::net
