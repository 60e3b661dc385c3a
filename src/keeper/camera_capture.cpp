/*
 * Sends camera and gallery requests to the native plugin and brings its reports back to scene
 * objects. Each operation goes through call, which gets the bridge from mPVC, takes an I/O hold
 * and calls the plugin's static method. A report is posted to the frame loop, where it releases
 * the hold and is sent by name to its target object. The message table there leads to the On...
 * methods, which tell the subscribers.
 */
#include "keeper/camera_capture.hpp"

#include "engine/log.hpp"
#include "engine/world.hpp"
#include "platform/camera_plugin.hpp"
#include "platform/native_bridge.hpp"

namespace kest::keeper {

namespace plugin = platform::camera_plugin;

namespace {

// Marks the object that stands for the plugin class in a world; it survives scene loads.
class NativeClassHandle : public engine::BehaviourOf<NativeClassHandle> {
public:
    platform::NativeBridge* bridge = nullptr;
    // From a call until the plugin reports back, as it does on every call, failed or not.
    engine::IoHold awaitingReport;
};

NativeClassHandle* classHandle(engine::World& world) {
    engine::SceneObject* made = world.find(plugin::className);
    return made ? made->get<NativeClassHandle>() : nullptr;
}

}  // namespace

// The handle object is named after the plugin class, and that name is how later calls find it. The
// report handler is therefore installed just once, when the object is made.
platform::NativeBridge* CameraCapture::mPVC(engine::World& world) {
    if (NativeClassHandle* handle = classHandle(world)) return handle->bridge;
    platform::NativeBridge* bridge = world.services().nativeBridge;
    if (!bridge || !bridge->hasClass(plugin::className)) return nullptr;

    auto& holder = world.create(plugin::className);
    // Without this a scene change would remove the handle, and a report still to come would find
    // no hold to release.
    holder.surviveLoads = true;
    holder.add<NativeClassHandle>().bridge = bridge;
    // Reports may come from any thread; they reach their object on the frame loop.
    bridge->setReportHandler([post = world.poster(), &world](const std::string& objectName, const std::string& message,
                                                             const std::string& argument) {
        // The strings are captured by value because the task runs after the plugin's call has
        // returned. The objects are looked up inside the task, so the scene is touched on the
        // frame loop alone.
        post([&world, objectName, message, argument] {
            // Released before the target is looked up, so a report that is dropped ends the wait
            // too.
            if (NativeClassHandle* handle = classHandle(world)) handle->awaitingReport.release();
            engine::SceneObject* target = world.find(objectName);
            if (!target) {
                logError("CameraCapture: no object " + objectName + " for the report " + message + "; it is dropped");
                return;
            }
            target->send(message, argument);
        });
    });
    return bridge;
}

void CameraCapture::call(const char* method) {
    platform::NativeBridge* bridge = mPVC(world());
    if (!bridge) return;
    // A non-null bridge means that the handle exists, so it is not checked again. The hold is
    // taken before the call, as the report may arrive from another thread before callStatic
    // returns.
    classHandle(world())->awaitingReport = world().holdIo();
    bridge->callStatic(plugin::className, method, {});
}

void CameraCapture::takePhoto() { call(plugin::takePhoto); }
void CameraCapture::pickPhoto() { call(plugin::pickPhoto); }
void CameraCapture::CaptureVideo() { call(plugin::captureVideo); }
void CameraCapture::playVideo() { call(plugin::playVideo); }
void CameraCapture::pickVideo() { call(plugin::pickVideo); }

const engine::MessageTable* CameraCapture::messages() const {
    using engine::handler;
    static const auto table = engine::MessageTable::of<CameraCapture>({
        {plugin::onTakePhotoComplete, handler(&CameraCapture::OnTakePhotoComplete)},
        {plugin::onPickComplete, handler(&CameraCapture::OnPickComplete)},
        {plugin::onCaptureVideoComplete, handler(&CameraCapture::OnCaptureVideoComplete)},
        {plugin::onFailure, handler(&CameraCapture::OnFailure)},
    });
    return &table;
}

}  // namespace kest::keeper
