#pragma once
// The bridge to the camera and gallery plugin. Its operations call the plugin class through
// the platform's native bridge and return at once; the plugin answers later with a report,
// a named message to the object carrying this behaviour, which tells the subscribers.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/behaviour.hpp"

namespace kest::platform {
class NativeBridge;
}

namespace kest::keeper {

// Subscribers in the order they subscribed; each is removed by the ticket its adding gave.
template <class Delegate>
class Subscribers {
public:
    using Ticket = std::uint64_t;
    Ticket add(Delegate delegate) {
        entries_.emplace_back(++last_, std::move(delegate));
        return last_;
    }
    void remove(Ticket ticket) {
        std::erase_if(entries_, [ticket](const auto& e) { return e.first == ticket; });
    }
    // Every current subscriber, also when one of them changes the list meanwhile.
    void tell(const std::string& text) const {
        auto current = entries_;
        for (auto& [ticket, delegate] : current) delegate(text);
    }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<Ticket, Delegate>> entries_;
    Ticket last_ = 0;
};

class CameraCapture : public engine::BehaviourOf<CameraCapture> {
public:
    using MediaDelegate = std::function<void(const std::string& path)>;
    using ErrorDelegate = std::function<void(const std::string& message)>;

    Subscribers<MediaDelegate> TakePhotoCompleted;
    Subscribers<MediaDelegate> PickCompleted;
    Subscribers<MediaDelegate> CaptureVideoCompleted;
    Subscribers<ErrorDelegate> Failed;

    // Without the plugin class these do nothing.
    void takePhoto();
    void pickPhoto();
    void CaptureVideo();
    void captureVideo() { CaptureVideo(); }
    void playVideo();
    void pickVideo();

    // The plugin's reports.
    void OnTakePhotoComplete(std::string path) { TakePhotoCompleted.tell(path); }
    void OnPickComplete(std::string path) { PickCompleted.tell(path); }
    void OnCaptureVideoComplete(std::string path) { CaptureVideoCompleted.tell(path); }
    void OnFailure(std::string message) { Failed.tell(message); }

    const engine::MessageTable* messages() const override;

    // The handle of the plugin class: made on first use in a world, then kept for the rest
    // of its run and shared by every CameraCapture in it. Null while the class is missing.
    static platform::NativeBridge* mPVC(engine::World& world);

private:
    void call(const char* method);
};

}  // namespace kest::keeper
