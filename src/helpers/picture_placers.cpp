/*
 * Both behaviours do their work once, in Start: they find their targets in the scene, load a
 * shipped picture and assign it, and log an error and stop when a target is missing.
 */
#include "helpers/picture_placers.hpp"

#include "engine/log.hpp"
#include "engine/world.hpp"
#include "helpers/picture_resource.hpp"

namespace kest::helpers {

void ImageImport::Start() {
    auto picture = loadPictureResource(world(), "Orlesk/background");
    engine::SceneObject* panel = world().find("MissionPanel");
    engine::Image* image = panel ? panel->get<engine::Image>() : nullptr;
    if (!image) {
        logError("ImageImport: no MissionPanel image in this scene");
        return;
    }
    // A failed load, already logged by loadPictureResource, leaves the panel's present picture in
    // place.
    if (picture) image->picture = picture;
}

void TemplateTest::Start() {
    auto canvases = world().findWithTag("Canvas");
    if (canvases.empty() || !Battle) {
        logError("TemplateTest: no Canvas or no Battle template in this scene");
        return;
    }
    for (int i = 0; i < numberOfObjects; ++i) {
        newyear = loadPictureResource(world(), "Images/pic1");
        // i = 2 gives (632, 760, 0), and i = 0 sits on this object.
        engine::Vec3 offset{316.f * float(i), 380.f * float(i), 0};
        auto& copy = world().instantiate(*Battle, object().position() + offset, object().rotation(), canvases.front());
        if (auto* image = copy.get<engine::Image>()) image->picture = newyear;
    }
}

}  // namespace kest::helpers
