#pragma once
// The session cookie: captured from an answer's Set-Cookie headers into the preference
// "COOKIE", and sent back in the request header `COOKIE` (see endpoints.hpp).
#include "platform/http.hpp"
#include "platform/prefs.hpp"

namespace kest::net {

// Stores the "laravel_session=<value>" piece of the last Set-Cookie header (name compared
// without case) that has one; its attributes are dropped. Without such a piece "COOKIE" keeps
// its value.
void GetSessionId(const platform::HeaderList& responseHeaders, platform::Prefs& prefs);

}  // namespace kest::net
