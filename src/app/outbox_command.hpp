#pragma once
#include <iosfwd>

#include "platform/outbox.hpp"

namespace kest::app {

// `kest outbox list`: one line per write, oldest first: id, state, when it was recorded (UTC),
// what it belongs to, where it goes, what became of its last try, and its form. The outbox
// holds no session cookie or key, so nothing needs hiding.
int listOutbox(const platform::OutboxStore& outbox, std::ostream& out);

}  // namespace kest::app
