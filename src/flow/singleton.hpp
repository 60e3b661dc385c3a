#pragma once
// One live instance of a behaviour per run, reachable class-wide. A second object carrying the
// behaviour destroys itself when created; the live one survives scene loads.
#include <string>

#include "engine/world.hpp"

namespace kest::flow {

template <class T>
class Singleton : public engine::BehaviourOf<T> {
public:
    // The live instance: the recorded one, else one found in the scene, else a new object
    // named after the type's `objectName`.
    static T& Instance(engine::World& world) {
        if (T* live = alive()) return *live;
        if (T* found = world.findBehaviour<T>(); found && !found->object().destroyPending()) {
            record(*found);
            return *found;
        }
        return world.create(T::objectName).template add<T>();
    }
    // The live instance or null, without creating one.
    static T* Existing() { return alive(); }

    void Awake() override {
        T* live = alive();
        if (live && live != this) {
            this->world().destroy(this->object());
            return;
        }
        record(static_cast<T&>(*this));
    }

private:
    static T* alive() {
        T* t = instance_.get();
        return t && !t->object().destroyPending() ? t : nullptr;
    }
    static void record(T& t) {
        t.object().surviveLoads = true;
        instance_ = t.object().template ref<T>();
    }
    static inline engine::Ref<T> instance_;
};

}  // namespace kest::flow
