#pragma once
// The camera and gallery plugin reached through the native bridge: a class of five methods
// without arguments, which answers later with one of four reports, each a named message
// with one text (a file path or an error text) to the scene object named `reportObject`.
namespace kest::platform::camera_plugin {

inline constexpr const char* className = "com.Pellam.CameraCapture.CameraCapture";
inline constexpr const char* reportObject = "CameraCapture";

inline constexpr const char* takePhoto = "TakePhoto";
inline constexpr const char* pickPhoto = "PickPhoto";
inline constexpr const char* captureVideo = "CaptureVideo";
inline constexpr const char* playVideo = "PlayVideo";
inline constexpr const char* pickVideo = "PickVideo";

inline constexpr const char* onTakePhotoComplete = "OnTakePhotoComplete";
inline constexpr const char* onPickComplete = "OnPickComplete";
inline constexpr const char* onCaptureVideoComplete = "OnCaptureVideoComplete";
inline constexpr const char* onFailure = "OnFailure";

}  // namespace kest::platform::camera_plugin
