/*
 * Finds webcams and streams one of them on a worker thread. start() opens the device and hands its
 * descriptor to capture(), which runs stream() for the setup and publishFrames() for the loop, and
 * closes the descriptor at the end. Frames reach the caller through one slot, latest_, guarded by
 * mutex_; the two atomic flags carry the stop request in and the playing state out. A device that
 * fails ends the worker by itself, and the finished thread is joined by the next start() or
 * stop().
 */
#include "backends/camera/v4l2_camera.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backends/camera/v4l2_capture.hpp"
#include "engine/log.hpp"

namespace kest::backends {

using namespace v4l2;

V4l2Camera::V4l2Camera() : V4l2Camera(Options{}) {}

V4l2Camera::V4l2Camera(Options options) : options_(std::move(options)) {}

V4l2Camera::~V4l2Camera() { stop(); }

std::vector<platform::CameraDevice> V4l2Camera::devices() {
    std::vector<platform::CameraDevice> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (auto& entry : std::filesystem::directory_iterator(options_.deviceFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0 && isCaptureDevice(entry.path())) out.push_back({entry.path().string(), true});
    }
    // The order is that of text, so /dev/video10 comes before /dev/video2.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

bool V4l2Camera::start(const std::string& deviceName, int requestedWidth, int requestedHeight) {
    // A camera that already plays keeps its device and size, whatever this call asks for.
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
    // A worker that ended on a device failure is still joinable, and assigning over a joinable
    // std::thread terminates the process.
    if (worker_.joinable()) worker_.join();
    // Both flags are set before the thread exists: a stop request left from last time would end it
    // at once, and a later playing_ = true could overwrite the false of a worker that failed
    // early.
    stopRequested_ = false;
    playing_ = true;
    worker_ = std::thread([this, fd, device, requestedWidth, requestedHeight] {
        capture(fd, device, requestedWidth, requestedHeight);
    });
    return true;
}

// The slot is cleared only after the join, so the worker cannot put a frame back into it.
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
    // A moved-from optional still counts as holding a value, so it must be emptied by hand.
    latest_.reset();
    return out;
}

// Worker thread: captures until stop() or until the device fails, then lets the device go.
void V4l2Camera::capture(int fd, std::string device, int width, int height) {
    // By the time stream() returns, its locals have unmapped the buffers and destroyed the
    // converter, both before the descriptor closes.
    if (std::string failure = stream(fd, width, height); !failure.empty())
        logError("camera: " + device + " " + failure + "; the camera is off");
    ::close(fd);
    playing_ = false;
}

std::string V4l2Camera::stream(int fd, int width, int height) {
    Converter convert(fd);
    if (!convert) return "cannot be converted";
    std::string failure;
    auto formats = negotiate(convert, fd, width, height, failure);
    if (!formats) return failure;
    MappedBuffers buffers;
    if (failure = buffers.mapAndQueue(fd, 4); !failure.empty()) return failure;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_STREAMON, &type) != 0) return "does not start streaming";
    failure = publishFrames(fd, convert, *formats, buffers);
    if (failure.empty()) xioctl(fd, VIDIOC_STREAMOFF, &type);  // a device that failed is past stopping
    return failure;
}

std::string V4l2Camera::publishFrames(int fd, Converter& convert, const Formats& formats, const MappedBuffers& buffers) {
    std::vector<unsigned char> rgb(std::size_t(formats.width()) * formats.height() * 3);
    std::uint64_t delivered = 0;
    while (!stopRequested_) {
        pollfd p{fd, POLLIN, 0};
        // The 100 ms limit lets the loop look at stopRequested_ even when the device delivers
        // nothing.
        int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return "stopped delivering (unplugged?)";
        if (ready == 0) continue;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_DQBUF, &b) != 0) {
            if (errno == EAGAIN) continue;
            return std::string("stopped delivering (") + std::strerror(errno) + ")";
        }
        // Conversion comes before the buffer is queued again, because from then on the driver may
        // fill it with the next picture.
        bool whole = convertToRgb(convert, formats, buffers.data(b.index), b.bytesused, rgb);
        xioctl(fd, VIDIOC_QBUF, &b);
        if (!whole) continue;  // a damaged frame: the next one follows
        auto frame = widenToRgba(rgb, formats.width(), formats.height());
        // Numbers start at 1 and skip nothing for damaged frames, which never get this far.
        frame.sequence = ++delivered;
        std::lock_guard lock(mutex_);
        // A frame nobody has taken is replaced, so the reader gets the newest one.
        latest_ = std::move(frame);
    }
    return {};
}

}  // namespace kest::backends
