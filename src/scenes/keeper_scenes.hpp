#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// "keeper_question": the quiz on flying boards, with the wrong-answer mark.
void buildQuestionScene(engine::World& world);
// "keeper_survey": the survey on the same boards, with the upload's state line.
void buildSurveyScene(engine::World& world);

}  // namespace kest::scenes
