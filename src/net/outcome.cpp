/*
 * Sorts an HTTP answer into an Outcome by a chain of tests in which the first match wins, and
 * turns an Outcome into words.
 */
#include "net/outcome.hpp"

namespace kest::net {

Outcome outcomeOf(const platform::HttpResponse& response) {
    // Tested first, so a 401 counts as SessionExpired with or without error text.
    if (response.status == 401) return Outcome::SessionExpired;
    if (response.error.empty()) return Outcome::Answered;
    if (response.nothingSent) return Outcome::NeverSent;
    if (response.status >= 400 && response.status < 500) return Outcome::Refused;
    return Outcome::Unknown;
}

std::string_view outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Answered: return "answered";
    case Outcome::Refused: return "refused";
    case Outcome::NeverSent: return "never sent";
    case Outcome::Unknown: return "unknown";
    case Outcome::SessionExpired: return "session expired";
    }
    return "unknown";
}

}  // namespace kest::net
