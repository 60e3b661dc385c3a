#pragma once
// Pictures the server names by address (activity and mission backgrounds).
#include <string>

#include "engine/picture.hpp"
#include "engine/task.hpp"

namespace kest::net {

// Fetches and decodes the picture at `url`. Null when the request fails ("www error …" in the
// log) or when the answer is no picture (an error naming `what` and the address).
engine::Task<engine::PicturePtr> fetchPicture(std::string url, std::string what);

}  // namespace kest::net
