#pragma once
// The error text of an HTTP status: "404 Not Found" style for 400 and above, else empty.
#include <string>

namespace kest::backends {

std::string errorTextForStatus(int status);

}  // namespace kest::backends
