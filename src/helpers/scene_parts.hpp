#pragma once
// Setting a text or showing a part of a scene through a reference that may be empty: a scene
// built without that part has nothing to set, which is no error.
#include <string>
#include <utility>

#include "engine/elements.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

namespace kest::helpers {

inline void setText(const engine::Ref<engine::Text>& field, std::string text) {
    if (auto* t = field.get()) t->text = std::move(text);
}

inline void show(const engine::Ref<engine::SceneObject>& part) {
    if (auto* o = part.get()) o->setActive(true);
}

inline void hide(const engine::Ref<engine::SceneObject>& part) {
    if (auto* o = part.get()) o->setActive(false);
}

}  // namespace kest::helpers
