/*
 * Wraps the V4L2 and libv4lconvert calls a capture needs, in the order they are used. negotiate()
 * settles the pair of formats, which convertToRgb() then needs for each buffer; MappedBuffers gets
 * the driver's memory into the process and queues it, ready for streaming to start; widenToRgba()
 * makes the final frame. Failures come back as text or an empty result, not as exceptions.
 */
#include "backends/camera/v4l2_capture.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kest::backends::v4l2 {

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

bool isCaptureDevice(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability caps{};
    // The capabilities field describes the whole physical device, device_caps only this node.
    // Where the driver fills device_caps it decides, so that a webcam's metadata node is not taken
    // for a capture node.
    bool capture = xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                   ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities) &
                       V4L2_CAP_VIDEO_CAPTURE;
    bool streaming = capture && ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities) &
                                    V4L2_CAP_STREAMING;
    ::close(fd);
    return capture && streaming;
}

std::optional<Formats> negotiate(Converter& convert, int fd, int width, int height, std::string& failure) {
    Formats f;
    f.wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.wanted.fmt.pix.width = static_cast<unsigned>(std::max(width, 1));
    f.wanted.fmt.pix.height = static_cast<unsigned>(std::max(height, 1));
    f.wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    f.wanted.fmt.pix.field = V4L2_FIELD_ANY;
    // The converter first picks a source format the device has and adjusts the wanted one to the
    // size it can really give; only then is the device set to that source. Callers must therefore
    // read the size from the result, not from their request.
    if (v4lconvert_try_format(convert.get(), &f.wanted, &f.source) != 0 || xioctl(fd, VIDIOC_S_FMT, &f.source) != 0) {
        failure = std::string("offers no format to convert (") + v4lconvert_get_error_message(convert.get()) + ")";
        return std::nullopt;
    }
    return f;
}

MappedBuffers::~MappedBuffers() {
    for (auto& m : buffers_) ::munmap(m.start, m.length);
}

std::string MappedBuffers::mapAndQueue(int fd, unsigned count) {
    v4l2_requestbuffers request{};
    request.count = count;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver writes back how many buffers it grants, which may differ from the number asked
    // for; the loop goes by its answer.
    if (xioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return "gives no capture buffers";
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (xioctl(fd, VIDIOC_QUERYBUF, &b) != 0) return "refuses a capture buffer";
        // The offset from VIDIOC_QUERYBUF is what tells the driver which buffer to map.
        void* start = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
        if (start == MAP_FAILED) return "cannot map a capture buffer";
        // Recorded before queuing, so the destructor unmaps this buffer even if the queue call
        // fails.
        buffers_.push_back({start, b.length});
        if (xioctl(fd, VIDIOC_QBUF, &b) != 0) return "refuses a capture buffer";
    }
    return {};
}

bool convertToRgb(Converter& convert, const Formats& formats, unsigned char* buffer, std::size_t bytesUsed,
                  std::vector<unsigned char>& rgb) {
    int converted = v4lconvert_convert(convert.get(), &formats.source, &formats.wanted, buffer, static_cast<int>(bytesUsed),
                                       rgb.data(), static_cast<int>(rgb.size()));
    // A failure gives a negative count and a cut-off picture a short one; at 640 × 480 a whole
    // picture is 921600 bytes.
    return converted >= static_cast<int>(rgb.size());
}

platform::CameraFrame widenToRgba(const std::vector<unsigned char>& rgb, int width, int height) {
    platform::CameraFrame frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.resize(std::size_t(width) * height * 4);
    // Pixel 2, for example, moves from bytes 6 to 8 of the source to bytes 8 to 10, with its alpha
    // in byte 11.
    for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
        frame.rgba[j] = rgb[i];
        frame.rgba[j + 1] = rgb[i + 1];
        frame.rgba[j + 2] = rgb[i + 2];
        frame.rgba[j + 3] = 255;
    }
    return frame;
}

}  // namespace kest::backends::v4l2
