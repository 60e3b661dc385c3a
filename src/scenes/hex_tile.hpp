#pragma once
// The tile template "hex" that the board's tiles are copied from.
//
// A tile lies on the board (the x–z plane, y up): a flat hexagonal prism with its corners
// along ±x, a collider a little narrower than the prism so that neighbours at rest do not
// touch, and a body. Its texts lie on the top face. A world text is drawn in its object's
// local x–y plane (reading along +x, +y up, seen from local −z); the text objects are turned
// 90° about x, so they read along +x with +z up, seen from above. Children:
//   "Title"        the title (topicText), in the middle, shrunk to fit the face when long
//   "Description"  the description line, in the middle
//   "CountDown"    holds the countdown line (countdown), towards −z
//   "BeginButton"  hidden until the mission begins: an Image with the text "開始"
#include "engine/world.hpp"

namespace kest::scenes {

// Built on first use; later calls return the same template.
engine::SceneObject& hexTileTemplate(engine::World& world);

// For a copy that shows a description and a countdown too: its title moves towards +z and
// gets smaller, out of their way.
void moveTitleUp(engine::SceneObject& tile);

}  // namespace kest::scenes
