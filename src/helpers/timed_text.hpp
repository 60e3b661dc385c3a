#pragma once
// A message on a text line of the screen: its words are put up at once, the line shows after
// `delay` seconds and goes again `last` seconds later (0 keeps it up).
#include <string>

#include "engine/elements.hpp"
#include "engine/task.hpp"

namespace kest::helpers {

engine::Task<> showTimedText(engine::Ref<engine::Text> line, std::string text, float delay, float last);

}  // namespace kest::helpers
