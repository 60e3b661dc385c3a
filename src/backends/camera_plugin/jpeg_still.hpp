#pragma once
// A camera frame written as a JPEG file, turned upright and unmirrored first.
#include <filesystem>
#include <string>

#include "platform/camera.hpp"

namespace kest::backends {

// Empty on success, else what went wrong.
std::string writeJpeg(const platform::CameraFrame& frame, const std::filesystem::path& file, int quality = 90);

}  // namespace kest::backends
