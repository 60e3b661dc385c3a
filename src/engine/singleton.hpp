#pragma once
// One live instance of a behaviour per World, reachable class-wide. A second object carrying
// the behaviour destroys itself when created; the live one survives scene loads.
#include <string>

#include "engine/world.hpp"

namespace kest::engine {

template <class T>
class Singleton : public BehaviourOf<T> {
public:
    // The recorded instance, else one found in the scene, else a new object named after the
    // type's `objectName`. An instance destroyed this frame is still the one until the frame
    // ends, so that no second instance starts up in the frame where the first one ended.
    static T& Instance(World& world) {
        if (T* live = recorded(world)) return *live;
        if (T* found = world.findBehaviour<T>()) {
            record(*found);
            return *found;
        }
        return world.create(T::objectName).template add<T>();
    }
    // The recorded instance or null, without creating one.
    static T* Existing(World& world) { return recorded(world); }

    void Awake() override {
        T* live = recorded(this->world());
        if (live && live != this) {
            this->world().destroy(this->object());
            return;
        }
        record(static_cast<T&>(*this));
    }

private:
    static T* recorded(World& world) { return static_cast<T*>(world.singleton(&key_).get()); }
    static void record(T& t) {
        t.object().surviveLoads = true;
        t.world().setSingleton(&key_, Ref<Behaviour>(t.object().shared_from_this(), &t));
    }
    static constexpr char key_ = 0;  // its address tells the class apart
};

}  // namespace kest::engine
