#include "backends/camera/v4l2_camera.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <libv4lconvert.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log.hpp"

namespace kest::backends {
namespace {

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
    bool capture = xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                   ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities) &
                       V4L2_CAP_VIDEO_CAPTURE;
    bool streaming = capture && ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities) &
                                    V4L2_CAP_STREAMING;
    ::close(fd);
    return capture && streaming;
}

struct MappedBuffer {
    void* start = MAP_FAILED;
    std::size_t length = 0;
};

}  // namespace

V4l2Camera::V4l2Camera() : V4l2Camera(Options{}) {}

V4l2Camera::V4l2Camera(Options options) : options_(std::move(options)) {}

V4l2Camera::~V4l2Camera() { stop(); }

std::vector<platform::CameraDevice> V4l2Camera::devices() {
    std::vector<platform::CameraDevice> out;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(options_.deviceFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0 && isCaptureDevice(entry.path())) out.push_back({entry.path().string(), true});
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

bool V4l2Camera::start(const std::string& deviceName, int requestedWidth, int requestedHeight) {
    if (playing_) return true;
    std::string device = deviceName;
    if (device.empty()) {
        auto list = devices();
        if (list.empty()) {
            logLine("camera: no webcam under " + options_.deviceFolder.string() + "; the camera stays off");
            return false;
        }
        device = list.front().name;
    }
    if (!isCaptureDevice(device)) {
        logError("camera: " + device + " is no video capture device; the camera stays off");
        return false;
    }
    int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        logError("camera: cannot open " + device + " (" + std::strerror(errno) + "); the camera stays off");
        return false;
    }
    if (worker_.joinable()) worker_.join();
    stopRequested_ = false;
    playing_ = true;
    worker_ = std::thread([this, fd, device, requestedWidth, requestedHeight] {
        capture(fd, device, requestedWidth, requestedHeight);
    });
    return true;
}

void V4l2Camera::stop() {
    stopRequested_ = true;
    if (worker_.joinable()) worker_.join();
    playing_ = false;
    std::lock_guard lock(mutex_);
    latest_.reset();
}

std::optional<platform::CameraFrame> V4l2Camera::takeFrame() {
    std::lock_guard lock(mutex_);
    std::optional<platform::CameraFrame> out = std::move(latest_);
    latest_.reset();
    return out;
}

// Worker thread: negotiates a format libv4lconvert turns into RGB24, streams through mapped
// buffers and publishes each converted frame. Ends on stop() or when the device fails.
void V4l2Camera::capture(int fd, std::string device, int width, int height) {
    v4lconvert_data* convert = v4lconvert_create(fd);
    std::vector<MappedBuffer> buffers;
    auto fail = [&](const std::string& what) {
        logError("camera: " + device + " " + what + "; the camera is off");
    };
    [&] {
        if (!convert) return fail("cannot be converted");
        v4l2_format wanted{};
        wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        wanted.fmt.pix.width = static_cast<unsigned>(std::max(width, 1));
        wanted.fmt.pix.height = static_cast<unsigned>(std::max(height, 1));
        wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        wanted.fmt.pix.field = V4L2_FIELD_ANY;
        v4l2_format source{};
        if (v4lconvert_try_format(convert, &wanted, &source) != 0 || xioctl(fd, VIDIOC_S_FMT, &source) != 0)
            return fail(std::string("offers no format to convert (") + v4lconvert_get_error_message(convert) + ")");

        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return fail("gives no capture buffers");
        for (unsigned i = 0; i < request.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd, VIDIOC_QUERYBUF, &b) != 0) return fail("refuses a capture buffer");
            MappedBuffer m;
            m.length = b.length;
            m.start = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
            if (m.start == MAP_FAILED) return fail("cannot map a capture buffer");
            buffers.push_back(m);
            if (xioctl(fd, VIDIOC_QBUF, &b) != 0) return fail("refuses a capture buffer");
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd, VIDIOC_STREAMON, &type) != 0) return fail("does not start streaming");

        const int w = static_cast<int>(wanted.fmt.pix.width), h = static_cast<int>(wanted.fmt.pix.height);
        std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
        while (!stopRequested_) {
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return fail("stopped delivering (unplugged?)");
            if (ready == 0) continue;
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd, VIDIOC_DQBUF, &b) != 0) {
                if (errno == EAGAIN) continue;
                return fail(std::string("stopped delivering (") + std::strerror(errno) + ")");
            }
            int converted = v4lconvert_convert(convert, &source, &wanted, static_cast<unsigned char*>(buffers[b.index].start),
                                               static_cast<int>(b.bytesused), rgb.data(), static_cast<int>(rgb.size()));
            xioctl(fd, VIDIOC_QBUF, &b);
            if (converted < static_cast<int>(rgb.size())) continue;  // a damaged frame: the next one follows
            platform::CameraFrame frame;
            frame.width = w;
            frame.height = h;
            frame.rgba.resize(std::size_t(w) * h * 4);
            // libv4lconvert gives no RGBA: widen each pixel with an opaque alpha.
            for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
                frame.rgba[j] = rgb[i];
                frame.rgba[j + 1] = rgb[i + 1];
                frame.rgba[j + 2] = rgb[i + 2];
                frame.rgba[j + 3] = 255;
            }
            std::lock_guard lock(mutex_);
            latest_ = std::move(frame);
        }
        xioctl(fd, VIDIOC_STREAMOFF, &type);
    }();
    for (auto& m : buffers) ::munmap(m.start, m.length);
    if (convert) v4lconvert_destroy(convert);
    ::close(fd);
    playing_ = false;
}

}  // namespace kest::backends
