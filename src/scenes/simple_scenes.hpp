#pragma once
#include <string>

#include "engine/world.hpp"

namespace kest::scenes {

struct ArTriggerScreen {
    std::string title;
    bool playsClip = false;  // "ar_video": the trigger's clip comes before the keeper
};

// The "ar" and "ar_video" trigger screens ("Trigger", "Trigger1"): the camera preview with a
// frame to aim with, the trigger's hint and the target's outline once found; "ContinueButton"
// goes on without the target where it cannot be found, "SkipButton" ends the clip,
// "BackButton" returns to the activity board.
void buildTriggerScene(engine::World& world, const ArTriggerScreen& screen);

}  // namespace kest::scenes
