#pragma once
// Behaviours attached to scene objects, their hooks and their named-message tables.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/arg.hpp"
#include "engine/ref.hpp"

namespace kest::engine {

class SceneObject;
class World;
class Behaviour;

// Maps copied template objects to their copies, so that references a behaviour holds to
// parts of its template point at the matching parts of the copy.
class CopyRemap {
public:
    virtual ~CopyRemap() = default;
    virtual SceneObject* map(SceneObject* original) const = 0;
    virtual std::shared_ptr<SceneObject> share(SceneObject* copy) const = 0;

    template <class T>
    void operator()(Ref<T>& ref) const;
};

// Name → handler table, bound once per behaviour type.
class MessageTable {
public:
    using Handler = std::function<bool(Behaviour&, const Arg&)>;  // false: argument of the wrong type
    struct Entry {
        std::string name;
        Handler handler;
    };

    template <class B>
    static MessageTable of(std::initializer_list<std::pair<const char*, Handler>> entries) {
        MessageTable t;
        for (auto& [name, h] : entries) t.entries_.push_back({name, h});
        return t;
    }
    const Handler* find(std::string_view name) const {
        for (auto& e : entries_)
            if (e.name == name) return &e.handler;
        return nullptr;
    }

private:
    std::vector<Entry> entries_;
};

// Wraps a member function taking nothing or one value as a message handler.
template <class B>
MessageTable::Handler handler(void (B::*fn)()) {
    return [fn](Behaviour& b, const Arg&) {
        (static_cast<B&>(b).*fn)();
        return true;
    };
}
template <class B, class A>
MessageTable::Handler handler(void (B::*fn)(A)) {
    using V = std::decay_t<A>;
    return [fn](Behaviour& b, const Arg& arg) {
        auto v = arg.as<V>();
        if (!v) return false;
        (static_cast<B&>(b).*fn)(*v);
        return true;
    };
}

// The per-frame hooks a behaviour may have; the frame loop walks only behaviours that have one.
enum FrameHook : unsigned { kUpdateHook = 1u, kGuiHook = 2u, kAllFrameHooks = kUpdateHook | kGuiHook };

class Behaviour {
public:
    virtual ~Behaviour() = default;

    SceneObject& object() const { return *object_; }
    World& world() const;
    bool enabled = true;

    // Hooks, in the order the frame loop calls them.
    virtual void Awake() {}        // when attached (before start-up)
    virtual void Start() {}        // before the behaviour's first frame
    virtual void Update() {}       // every frame
    virtual void OnGUI() {}        // once or more per frame
    virtual void OnPointerOver() {}  // every frame while the pointer is over the object
    virtual void OnPointerDown() {}  // the pointer went down over the object
    virtual void OnPointerUp() {}    // the pointer went up over the object
    virtual void OnContact(SceneObject& /*other*/) {}
    virtual void OnDestroy() {}

    // Which of Update and OnGUI this behaviour's type overrides; asked once, at start-up.
    virtual unsigned frameHooks() const { return kAllFrameHooks; }

    virtual const MessageTable* messages() const { return nullptr; }
    // A fresh behaviour whose fields start as this one's.
    virtual std::unique_ptr<Behaviour> clone() const = 0;
    // Repoints references into a copied template (see CopyRemap).
    virtual void remap(const CopyRemap&) {}

private:
    friend class SceneObject;
    friend class World;
    SceneObject* object_ = nullptr;
    bool started_ = false;
    unsigned hooks_ = 0;  // frameHooks(), kept at start-up
};

// Base for concrete behaviours: copying for template copies comes from the copy constructor,
// and the frame hooks from what Derived overrides.
template <class Derived, class Base = Behaviour>
class BehaviourOf : public Base {
public:
    std::unique_ptr<Behaviour> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    unsigned frameHooks() const override {
        // A class derived from Derived may override more than Derived does: give it every hook.
        if (typeid(*this) != typeid(Derived)) return kAllFrameHooks;
        unsigned hooks = 0;
        if constexpr (!std::is_same_v<decltype(&Derived::Update), void (Behaviour::*)()>) hooks |= kUpdateHook;
        if constexpr (!std::is_same_v<decltype(&Derived::OnGUI), void (Behaviour::*)()>) hooks |= kGuiHook;
        return hooks;
    }
};

}  // namespace kest::engine
