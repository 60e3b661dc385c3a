/*
 * Plays still pictures as if they came from a camera. A worker thread takes the next picture at
 * the set rate, decodes it and leaves it in latest_, where takeFrame picks it up. mutex_ guards
 * what the callers and the worker share, and wake_ rouses the worker for a start, a shown picture
 * or the end.
 */
#include "backends/camera/picture_camera.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"

namespace kest::backends {
namespace {

// The extension is compared in lower case, so "A.JPG" counts too.
bool isPictureFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// Folders of pictures are small; a bound keeps a large one from filling memory.
constexpr std::size_t kCachedPictures = 64;

}  // namespace

PictureCamera::PictureCamera(Options options) : options_(std::move(options)) {
    // A rate of zero or less would break the division that gives run() its period.
    if (options_.framesPerSecond <= 0) options_.framesPerSecond = 30;
    if (!options_.source.empty()) {
        pictures_ = listPictures(options_.source);
        usable_ = !pictures_.empty();
    } else {
        usable_ = true;  // pictures come later, from setSource
    }
    // Started last, because run() reads the options and pictures set above.
    worker_ = std::thread([this] { run(); });
}

PictureCamera::~PictureCamera() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep.
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::vector<std::filesystem::path> PictureCamera::listPictures(const std::filesystem::path& source) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec)) {
        for (auto& entry : std::filesystem::directory_iterator(source, ec))
            if (entry.is_regular_file(ec) && isPictureFile(entry.path())) out.push_back(entry.path());
        // Directory order is unspecified; sorting makes the pictures play in path order.
        std::sort(out.begin(), out.end());
        if (out.empty()) logError("camera: the folder " + source.string() + " holds no PNG or JPEG picture; no frames");
    } else if (std::filesystem::is_regular_file(source, ec)) {
        // A single file is taken whatever its extension; decoding decides later whether it is
        // usable.
        out.push_back(source);
    } else {
        logError("camera: no picture or folder at " + source.string() + "; no frames");
    }
    return out;
}

std::vector<platform::CameraDevice> PictureCamera::devices() {
    if (!usable_) return {};
    if (!options_.devices.empty()) return options_.devices;
    return {{"picture", options_.frontFacing}};
}

bool PictureCamera::start(const std::string& deviceName, int, int) {
    if (!usable_) return false;
    if (!deviceName.empty()) {
        auto list = devices();
        if (std::none_of(list.begin(), list.end(), [&](auto& d) { return d.name == deviceName; })) {
            logError("camera: no device named " + deviceName + "; the camera stays off");
            return false;
        }
    }
    {
        std::lock_guard lock(mutex_);
        playing_ = true;
    }
    wake_.notify_all();
    return true;
}

void PictureCamera::stop() {
    std::lock_guard lock(mutex_);
    playing_ = false;
    latest_.reset();
}

bool PictureCamera::isPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

std::optional<platform::CameraFrame> PictureCamera::takeFrame() {
    std::lock_guard lock(mutex_);
    std::optional<platform::CameraFrame> out = std::move(latest_);
    // Moving from an optional leaves it engaged, so without the reset the next call would return
    // an emptied frame.
    latest_.reset();
    return out;
}

void PictureCamera::setSource(const std::filesystem::path& source) {
    // The folder is read before locking, so a slow disk does not hold up takeFrame.
    auto pictures = listPictures(source);
    std::lock_guard lock(mutex_);
    pictures_ = std::move(pictures);
    shown_ = nullptr;
    next_ = 0;
    latest_.reset();
}

void PictureCamera::showPicture(engine::PicturePtr picture) {
    {
        std::lock_guard lock(mutex_);
        // A shown picture takes precedence over the source's pictures; null goes back to them.
        shown_ = std::move(picture);
        latest_.reset();
    }
    wake_.notify_all();
}

engine::PicturePtr PictureCamera::load(const std::filesystem::path& file) {
    // cache_ is used without the lock, which holds as long as only the worker thread calls load().
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    engine::PicturePtr picture = in ? engine::decodePicture(bytes.str()) : nullptr;
    if (!picture) logError("camera: cannot read the picture " + file.string() + "; it is skipped");
    // The whole cache is dropped at the bound: 64 pictures all stay decoded, and the 65th starts
    // it afresh.
    if (cache_.size() >= kCachedPictures) cache_.clear();
    cache_[file] = picture;  // a failure too, so that it is logged once
    return picture;
}

void PictureCamera::run() {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / options_.framesPerSecond));
    auto due = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quitting_ || (playing_ && (shown_ || !pictures_.empty())); });
        if (quitting_) return;
        // False means the time came without a request to quit, so a frame is due. True skips the
        // frame, and the check above returns on the next round.
        if (!wake_.wait_until(lock, due, [this] { return quitting_; })) {
            engine::PicturePtr shown = shown_;
            std::filesystem::path file;
            if (!shown && !pictures_.empty()) {
                file = pictures_[next_ % pictures_.size()];
                next_ = (next_ + 1) % pictures_.size();
            }
            lock.unlock();
            // Decoding and the copy happen outside the lock, so takeFrame never waits on them.
            std::optional<platform::CameraFrame> frame;
            if (engine::PicturePtr picture = shown ? shown : file.empty() ? nullptr : load(file)) {
                frame.emplace();
                frame->width = picture->width;
                frame->height = picture->height;
                frame->rotationDegrees = options_.rotationDegrees;
                frame->mirrored = options_.mirrored;
                frame->rgba = picture->rgba;
            }
            lock.lock();
            // stop() may have run while the lock was released; its reset of latest_ must not be
            // undone. A frame nobody took is replaced, so only the newest waits.
            if (frame && playing_) {
                frame->sequence = ++delivered_;
                latest_ = std::move(frame);
            }
        }
        // Adding to `due` rather than to the present time keeps the work from slowing the rate. At
        // 30 frames a second, due 100 ms and done at 110 ms gives 133 ms. After a pause until 1100
        // ms it gives about 1067 ms, so the worker catches up by about one period instead of
        // sending a burst.
        due = std::max(due + period, std::chrono::steady_clock::now() - period);
    }
}

}  // namespace kest::backends
