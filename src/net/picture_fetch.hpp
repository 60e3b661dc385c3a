#pragma once
// Pictures the server names by address (activity and mission backgrounds).
#include <string>

#include "engine/picture.hpp"
#include "engine/task.hpp"

namespace kest::net {

// Fetches the picture at `url` and decodes it off the frame thread with the world's decoder for
// pictures from outside. Null when the request fails ("www error …" in the log) or when the
// answer is no picture the decoder accepts (an error naming `what`, the address and why).
engine::Task<engine::PicturePtr> fetchPicture(std::string url, std::string what);

}  // namespace kest::net
