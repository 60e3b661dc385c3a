#include "helpers/timed_text.hpp"

#include "engine/awaitables.hpp"
#include "helpers/scene_parts.hpp"

namespace kest::helpers {

engine::Task<> showTimedText(engine::Ref<engine::Text> line, std::string text, float delay, float last) {
    setText(line, std::move(text));
    // A zero wait is none: "(…, 0, x)" shows the line in the same frame.
    if (delay > 0) co_await engine::seconds(delay);
    if (auto* shown = line.get()) shown->enabled = true;
    if (last == 0) co_return;
    co_await engine::seconds(last);
    if (auto* shown = line.get()) shown->enabled = false;
}

}  // namespace kest::helpers
