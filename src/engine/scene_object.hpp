#pragma once
// Scene objects: name, tag, active flag, hierarchy, transform, behaviours and frame tasks.
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/task.hpp"

namespace kest::engine {

class World;
class Collider;
class Body;

// What every frame reads of every object (whether it is live, where it is, its physics parts)
// comes first, in the first 64 bytes: with thousands of objects those reads miss the cache one
// object after another. (Aligning objects to a line was tried: the aligned allocations scatter
// them, and the step got slower.)
class SceneObject : public std::enable_shared_from_this<SceneObject> {
    bool active_ = true;
    bool template_ = false;
    bool destroyPending_ = false;
    bool awake_ = false;  // behaviours get Awake once the object is in the scene

public:
    // The transform, relative to the parent; the world values are derived (below).
    Vec3 localPosition;

private:
    SceneObject* parent_ = nullptr;
    Collider* collider_ = nullptr;
    Body* body_ = nullptr;
    World* world_;
    std::uint64_t id_;

public:
    Quat localRotation;
    Vec3 localScale{1, 1, 1};

    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    std::uint64_t id() const { return id_; }

    std::string name;
    std::string tag;

    // Active in itself and through all its parents.
    bool activeInHierarchy() const { return active_ && (!parent_ || parent_->activeInHierarchy()); }
    bool activeSelf() const { return active_; }
    void setActive(bool active);

    // Templates are kept outside the scene: never updated, found or loaded away.
    bool isTemplate() const { return template_; }
    bool surviveLoads = false;
    bool destroyPending() const { return destroyPending_; }
    bool liveAndActive() const { return !destroyPending_ && activeInHierarchy(); }

    // ---- hierarchy
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    void setParent(SceneObject* parent);  // keeps the local transform
    SceneObject* findChild(std::string_view childName) const;  // depth first, self excluded

    // ---- transform in the world, from the local values at the front
    Vec3 position() const { return parent_ ? parent_->transformPoint(localPosition) : localPosition; }
    void setPosition(const Vec3& worldPosition) {
        if (parent_) setPositionUnderParent(worldPosition);
        else localPosition = worldPosition;
    }
    Quat rotation() const;
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Turns about the object's own axes by Euler angles in degrees.
    void rotateLocal(const Vec3& degrees) { localRotation = (localRotation * Quat::euler(degrees)).normalized(); }
    Vec3 transformPoint(const Vec3& local) const;

    // ---- behaviours
    template <class B, class... A>
    B& add(A&&... args) {
        auto b = std::make_unique<B>(std::forward<A>(args)...);
        B& ref = *b;
        attach(std::move(b));
        return ref;
    }
    // The first behaviour of type B (or derived from it). The answer for each type is kept
    // until a behaviour is added, so the frame loop's lookups cost no type casts.
    template <class B>
    B* get() const {
        const void* key = &lookupKey<B>;
        for (auto& [k, found] : lookups_)
            if (k == key) return static_cast<B*>(found);
        B* found = nullptr;
        for (auto& b : behaviours_)
            if ((found = dynamic_cast<B*>(b.get()))) break;
        lookups_.emplace_back(key, static_cast<void*>(found));
        return found;
    }
    template <class B>
    B* getInChildren() const;  // self first, then descendants depth first
    template <class B>
    Ref<B> ref() const {
        B* b = get<B>();
        return b ? Ref<B>(const_cast<SceneObject*>(this)->shared_from_this(), b) : Ref<B>{};
    }
    Ref<SceneObject> self() { return Ref<SceneObject>(shared_from_this(), this); }
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

    // Delivers a named message to every behaviour that has an operation of that name.
    // Returns the number of receivers; none is logged as an error.
    int send(std::string_view message, const Arg& arg = {});

    // ---- frame tasks
    // Runs the first step at once; the task then belongs to this object and ends with it.
    TaskHandle start(Task<> task);
    void stop(TaskHandle& handle);
    std::size_t taskCount() const { return tasks_.size(); }

    // The contact shape and body the physics step uses (the first of each), or null.
    Collider* collider() const { return collider_; }
    Body* body() const { return body_; }

private:
    friend class World;
    friend class CopyRemap;
    template <class B>
    static constexpr char lookupKey = 0;  // its address tells the type apart
    void attach(std::unique_ptr<Behaviour> b);
    void setPositionUnderParent(const Vec3& worldPosition);
    // Keeps the lookups and the physics parts current; every added behaviour passes here.
    void noteAdded(Behaviour& b);
    void reapFinishedTasks();
    void destroyTasks();

    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    mutable std::vector<std::pair<const void*, void*>> lookups_;
    unsigned listedHooks_ = 0;  // the World's hook lists this object is on
    std::list<Task<>> tasks_;
};

template <class B>
B* SceneObject::getInChildren() const {
    if (auto* b = get<B>()) return b;
    for (auto* c : children_)
        if (auto* b = c->getInChildren<B>()) return b;
    return nullptr;
}

template <class T>
void CopyRemap::operator()(Ref<T>& ref) const {
    T* target = ref.rawTarget();
    if (!target) return;
    if constexpr (std::is_same_v<T, SceneObject>) {
        if (SceneObject* copy = map(target)) ref = Ref<T>(share(copy), copy);
    } else {
        SceneObject& original = target->object();
        SceneObject* copy = map(&original);
        if (!copy) return;  // points outside the template: keep it
        const auto& from = original.behaviours();
        for (std::size_t i = 0; i < from.size(); ++i)
            if (from[i].get() == target) {
                ref = Ref<T>(share(copy), static_cast<T*>(copy->behaviours()[i].get()));
                return;
            }
    }
}

}  // namespace kest::engine
