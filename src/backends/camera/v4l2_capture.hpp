#pragma once
// The steps of a Video4Linux2 capture, each on its own: finding capture devices, negotiating a
// format libv4lconvert turns into RGB24, mapping the capture buffers and turning a filled
// buffer into an RGBA frame. Each step that can fail says what failed, for the log line.
#include <linux/videodev2.h>

#include <libv4lconvert.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera.hpp"

namespace kest::backends::v4l2 {

// ioctl, tried again when a signal interrupts it.
int xioctl(int fd, unsigned long request, void* arg);

// A node that captures video by streaming.
bool isCaptureDevice(const std::filesystem::path& path);

// libv4lconvert's state for one open device; empty when the device cannot be converted.
class Converter {
public:
    explicit Converter(int fd) : data_(v4lconvert_create(fd)) {}
    ~Converter() {
        if (data_) v4lconvert_destroy(data_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    v4lconvert_data* get() const { return data_; }

private:
    v4lconvert_data* data_;
};

// What the device sends and the RGB24 picture the converter makes of it.
struct Formats {
    v4l2_format source{};
    v4l2_format wanted{};
    int width() const { return static_cast<int>(wanted.fmt.pix.width); }
    int height() const { return static_cast<int>(wanted.fmt.pix.height); }
};

// Sets the device to the format nearest width × height that converts to RGB24; on failure
// `failure` says why and nothing is returned.
std::optional<Formats> negotiate(Converter& convert, int fd, int width, int height, std::string& failure);

// The device's capture buffers mapped into memory and queued, unmapped when this goes.
class MappedBuffers {
public:
    MappedBuffers() = default;
    ~MappedBuffers();
    MappedBuffers(const MappedBuffers&) = delete;
    MappedBuffers& operator=(const MappedBuffers&) = delete;

    // Asks for `count` buffers, maps and queues each; returns what failed, or empty.
    std::string mapAndQueue(int fd, unsigned count);
    unsigned char* data(unsigned index) const { return static_cast<unsigned char*>(buffers_.at(index).start); }

private:
    struct Mapped {
        void* start;
        std::size_t length;
    };
    std::vector<Mapped> buffers_;
};

// Converts a filled buffer into `rgb` (width × height × 3 bytes); false for a damaged one.
bool convertToRgb(Converter& convert, const Formats& formats, unsigned char* buffer, std::size_t bytesUsed,
                  std::vector<unsigned char>& rgb);

// libv4lconvert gives no RGBA: an RGB24 picture widened with an opaque alpha.
platform::CameraFrame widenToRgba(const std::vector<unsigned char>& rgb, int width, int height);

}  // namespace kest::backends::v4l2
