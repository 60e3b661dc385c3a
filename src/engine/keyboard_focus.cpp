/*
 * Collects afresh what the keyboard can reach in each step that has a key or a focus, then applies
 * the frame's keys to that collection one after another. The iterator `at` and the focus reference
 * are moved together, so that a later key starts from where an earlier one left off. The
 * collection holds plain pointers meant for that one step; once a button or tile is pressed,
 * step() returns rather than use it again.
 */
#include "engine/keyboard_focus.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/world.hpp"

namespace kest::engine {
namespace {

// Close controls in the order Escape looks for them: a menu over the screen first.
constexpr const char* kBackControls[] = {"QuitMenu", "BackButton", "Back", "BackToActivity"};

struct Target {
    SceneObject* object = nullptr;
    Element* control = nullptr;  // a button, a list or a text field; null for a pressable
    Pressable* pressable = nullptr;
};

SceneObject& rootOf(SceneObject& object) {
    SceneObject* o = &object;
    while (o->parent()) o = o->parent();
    return *o;
}

// A closed menu is slid out of view; what it holds cannot be seen, so it takes no keys.
bool insideClosedMenu(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (o->name == "UserMenu")
            if (const auto* animator = o->get<Animator>()) return !animator->getBool("Open");
    return false;
}

// The first enabled behaviour that qualifies wins. A button that is not interactable or has no
// onClick is skipped, so the object can still count through a later list or field.
Element* controlOf(SceneObject& object) {
    for (const auto& b : object.behaviours()) {
        if (!b->enabled) continue;
        if (auto* button = dynamic_cast<Button*>(b.get()); button && button->interactable && button->onClick) return button;
        if (auto* list = dynamic_cast<Dropdown*>(b.get())) return list;
        if (auto* field = dynamic_cast<InputField*>(b.get())) return field;
    }
    return nullptr;
}

Pressable* pressableOf(SceneObject& object) {
    for (const auto& b : object.behaviours())
        if (auto* p = dynamic_cast<Pressable*>(b.get()); p && b->enabled) return p;
    return nullptr;
}

// Everything the keyboard can reach, in Tab order.
std::vector<Target> targetsOf(World& world) {
    std::vector<Target> boardControls, tiles, screenControls;
    SceneObject* board = nullptr;
    for (const auto& o : world.objects()) {
        if (o->destroyPending() || !o->activeInHierarchy() || insideClosedMenu(*o)) continue;
        if (Element* control = controlOf(*o)) {
            if (control->space == Space::Screen) {
                screenControls.push_back({o.get(), control, nullptr});
                continue;
            }
            boardControls.push_back({o.get(), control, nullptr});
            // Each button found here overwrites `board`, so the last one in the world's object
            // order decides whose controls stay.
            if (dynamic_cast<Button*>(control)) board = &rootOf(*o);
        } else if (Pressable* p = pressableOf(*o)) {
            tiles.push_back({o.get(), nullptr, p});
        }
    }
    // Without such a button `board` is null, which no root equals, so all world controls drop out,
    // lists and fields included.
    std::erase_if(boardControls, [&](const Target& t) { return &rootOf(*t.object) != board; });
    // Reading order: rows from the top, left to right within a row.
    std::stable_sort(screenControls.begin(), screenControls.end(), [](const Target& a, const Target& b) {
        const UiRect &ra = a.control->rect, &rb = b.control->rect;
        if (std::abs(ra.y - rb.y) > 0.01f) return ra.y < rb.y;
        return ra.x < rb.x;
    });
    std::vector<Target> all = std::move(boardControls);
    all.insert(all.end(), tiles.begin(), tiles.end());
    all.insert(all.end(), screenControls.begin(), screenControls.end());
    return all;
}

void press(const Target& target) {
    if (target.pressable) return target.pressable->Press();
    if (auto* button = dynamic_cast<Button*>(target.control)) {
        auto click = button->onClick;  // a click may destroy the button
        click();
    }
}

void stepList(Dropdown& list, int by) {
    const int count = static_cast<int>(list.options.size());
    if (count == 0) return;
    // The ends do not wrap: with 3 options and value 2, a step of +1 gives 3, is clamped back to
    // 2, and returns below without calling onChanged.
    const int value = std::clamp(list.value + by, 0, count - 1);
    if (value == list.value) return;
    list.value = value;
    if (list.onChanged) {
        auto changed = list.onChanged;
        changed(value);
    }
}

// The tile nearest to `from` in the direction of the key, on the board's plane: right is +x,
// up the screen is +z, away from the viewer.
SceneObject* tileToward(const std::vector<Target>& targets, const SceneObject& from, Key key) {
    const float dx = key == Key::Right ? 1.f : key == Key::Left ? -1.f : 0.f;
    const float dz = key == Key::Up ? 1.f : key == Key::Down ? -1.f : 0.f;
    const Vec3 at = from.position();
    SceneObject* best = nullptr;
    float bestScore = 0;
    for (const Target& t : targets) {
        if (!t.pressable || t.object == &from) continue;
        const Vec3 d = t.object->position() - at;
        const float along = d.x * dx + d.z * dz;
        if (along <= 0.01f) continue;
        const float aside = std::abs(d.x * dz - d.z * dx);
        // Sideways distance weighs double, so a tile straight ahead beats a nearer one off the
        // line. For Right, a tile at x +2.5, z 0 scores 2.5, while one at x +1, z +1 scores 1 + 2
        // * 1 = 3 and loses.
        const float score = along + 2 * aside;
        if (!best || score < bestScore) best = t.object, bestScore = score;
    }
    return best;
}

bool isArrow(Key key) { return key == Key::Up || key == Key::Down || key == Key::Left || key == Key::Right; }

}  // namespace

Element* KeyboardFocus::focusedElement() const {
    SceneObject* o = focused_.get();
    return o ? controlOf(*o) : nullptr;
}

void KeyboardFocus::moveTo(SceneObject* object) {
    focused_ = object ? object->self() : Ref<SceneObject>{};
    // Set even when the focus lands on the object that had it, as Tab does with a single target.
    // Losing the focus in step() does not set it.
    moved_ = true;
}

void KeyboardFocus::step(World& world, const std::vector<KeyPress>& keys) {
    // With a focus but no keys the step still runs, to drop a focus whose object can no longer be
    // reached.
    if (keys.empty() && !focused_) return;
    const std::vector<Target> targets = targetsOf(world);
    auto at = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.object == focused_.get(); });
    if (at == targets.end()) focused_.reset();

    for (const KeyPress& k : keys) {
        if (targets.empty()) return;
        const int n = static_cast<int>(targets.size());
        const Target* current = at != targets.end() ? &*at : nullptr;
        auto moveBy = [&](int by) {
            // Without a focus the start lies just outside the list: with 5 targets Tab goes from
            // -1 to 0 and Shift+Tab from 5 to 4. Adding n before the second remainder is needed
            // because % keeps the sign: from 0 backwards, -1 % 5 is -1, and (-1 + 5) % 5 is 4.
            int index = current ? int(at - targets.begin()) : (by > 0 ? -1 : n);
            index = ((index + by) % n + n) % n;
            at = targets.begin() + index;
            moveTo(at->object);
        };
        if (k.key == Key::Tab) {
            moveBy(k.shift ? -1 : 1);
        } else if (k.key == Key::Enter || k.key == Key::Space) {
            // A press may change the screen: the keys after it wait for the next frame.
            if (current && (dynamic_cast<Button*>(current->control) || current->pressable)) return press(*current);
            if (k.key == Key::Space) continue;
            // Enter in a board's list or field, or on no focus at all, sends the board.
            SceneObject* onBoard = current ? &rootOf(*current->object) : nullptr;
            // With a focus, only a world button under the same root is pressed, so Enter on a
            // screen control whose root holds no such button does nothing.
            for (const Target& t : targets)
                if (dynamic_cast<Button*>(t.control) && t.control->space == Space::World && (!onBoard || &rootOf(*t.object) == onBoard))
                    return press(t);
        } else if (k.key == Key::Escape) {
            for (const char* name : kBackControls)
                for (const Target& t : targets)
                    if (dynamic_cast<Button*>(t.control) && t.object->name == name) return press(t);
            for (const Target& t : targets)
                if (t.pressable && t.pressable->GoesBack()) return press(t);
        } else if (isArrow(k.key)) {
            const int by = k.key == Key::Up || k.key == Key::Left ? -1 : 1;
            Dropdown* list = current ? dynamic_cast<Dropdown*>(current->control) : nullptr;
            // The list changes without taking the focus. If there is no list either, the arrow
            // falls through to moveBy() and focuses the first or last target.
            if (!current)
                for (const Target& t : targets)
                    if ((list = dynamic_cast<Dropdown*>(t.control))) break;
            if (list) {
                stepList(*list, by);
            } else if (current && current->pressable) {
                // With no tile in that direction the focus stays; it does not move on to the
                // controls.
                if (SceneObject* next = tileToward(targets, *current->object, k.key)) {
                    at = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.object == next; });
                    moveTo(next);
                }
            } else {
                moveBy(by);
            }
        }
    }
}

}  // namespace kest::engine
