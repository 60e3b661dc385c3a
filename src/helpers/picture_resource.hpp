#pragma once
// Pictures shipped with the client, named like "Images/pic1" (no extension) under the
// shipped-data folder; a .png or .jpg of that name is read.
#include <string_view>

#include "engine/picture.hpp"
#include "engine/world.hpp"

namespace kest::helpers {

// Null, with an error in the log, when there is no such picture.
engine::PicturePtr loadPictureResource(engine::World& world, std::string_view name);

}  // namespace kest::helpers
