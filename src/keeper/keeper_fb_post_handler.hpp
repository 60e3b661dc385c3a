#pragma once
// The photo post keeper: the user takes or picks a photo, which is shared to Facebook; a
// completed share hands over to the reward stage, a failed one lets the user try again.
#include <string>

#include "engine/elements.hpp"
#include "keeper/camera_capture.hpp"
#include "platform/facebook.hpp"

namespace kest::keeper {

class KeeperFBPostHandler : public engine::BehaviourOf<KeeperFBPostHandler> {
public:
    engine::Ref<engine::Text> msgText;
    engine::Ref<engine::SceneObject> btnTakePhoto;
    engine::Ref<engine::SceneObject> btnPickPhoto;
    engine::Ref<engine::SceneObject> btnReturn;  // bound by the scene
    engine::Ref<CameraCapture> CamCap;           // the first one in the scene when not set

    void Start() override;
    void OnDestroy() override;

    void TakePhoto();
    void PickPhoto();
    void Completetd(const std::string& path);
    void ErrorInfo(const std::string& errorInfo);
    // On the frame loop; a share that gave no result at all comes as an error.
    void FeedCallback(const platform::FacebookResult& result);

private:
    void showMessage(const std::string& text);
    void showPhotoControls(bool shown);

    Subscribers<CameraCapture::MediaDelegate>::Ticket takeTicket_ = 0, pickTicket_ = 0;
    Subscribers<CameraCapture::ErrorDelegate>::Ticket failTicket_ = 0;
};

// "file://" and the path with every byte but letters, digits, "-._~/" as %XX when the path
// is absolute; any other path as it is.
std::string fileUri(const std::string& path);

}  // namespace kest::keeper
