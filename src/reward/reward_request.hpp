#pragma once
// A request of the result screen as plain data (endpoint and form), so that it can be built
// anew for every attempt, with the cookie stored by then, and could be kept in a queue.
#include "net/endpoints.hpp"

namespace kest::reward {

struct RewardRequest {
    net::Endpoint endpoint = net::Endpoint::EndMsn;
    net::Form form;
};

}  // namespace kest::reward
