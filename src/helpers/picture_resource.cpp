/*
 * Finds a picture by trying file names in turn under the shipped-data folder and returning the
 * first that decodes.
 */
#include "helpers/picture_resource.hpp"

#include <fstream>
#include <sstream>

#include "engine/log.hpp"
#include "platform/system.hpp"

namespace kest::helpers {

engine::PicturePtr loadPictureResource(engine::World& world, std::string_view name) {
    if (auto* system = world.services().system)
        for (const char* extension : {".png", ".jpg"}) {
            std::ifstream file(system->shippedDataPath() / (std::string(name) + extension), std::ios::binary);
            if (!file) continue;
            std::ostringstream bytes;
            bytes << file.rdbuf();
            // Bytes that do not decode are passed over like a missing file, so a broken .png still
            // lets the .jpg be tried.
            if (auto picture = engine::decodePicture(bytes.str())) return picture;
        }
    logError("no picture resource " + std::string(name));
    return nullptr;
}

}  // namespace kest::helpers
