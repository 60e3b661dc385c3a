#pragma once
// Collects response header lines as curl reports them, one call per raw line.
#include <string_view>

#include "platform/http.hpp"

namespace kest::backends {

// A status line ("HTTP/...") starts a new response, so after redirects and interim 1xx answers
// only the final response's headers remain. Values lose surrounding blanks and the CRLF.
void addHeaderLine(platform::HeaderList& headers, std::string_view line);

}  // namespace kest::backends
