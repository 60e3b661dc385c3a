#pragma once
// Weak references to scene objects and their behaviours. A reference reads as null once its
// object has been removed from the world (at the end of the frame in which it was destroyed).
#include <memory>

namespace kest::engine {

class SceneObject;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // `owner` is the object that `target` is or belongs to.
    Ref(const std::shared_ptr<SceneObject>& owner, T* target) : owner_(owner), target_(target) {}

    T* get() const { return owner_.expired() ? nullptr : target_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // The object this reference points into (null once removed).
    std::shared_ptr<SceneObject> owner() const { return owner_.lock(); }
    // The raw target, also after removal; only for identity comparisons (copy remapping).
    T* rawTarget() const { return target_; }
    void reset() { *this = Ref{}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    std::weak_ptr<SceneObject> owner_;
    T* target_ = nullptr;
};

}  // namespace kest::engine
