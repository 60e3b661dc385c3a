/*
 * Keeps a scene object's hierarchy, transform, behaviours and coroutine tasks. Adding a behaviour
 * first brings the cached lookups and physics parts up to date and only then runs Awake, so Awake
 * can already find it. A task is owned from before its first step until it ends, is stopped or the
 * object goes. Since a running frame must not be destroyed, a task that ends or stops itself is
 * only marked finished and reported to the world, and reapFinishedTasks removes it later.
 */
#include "engine/scene_object.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace kest::engine {

World& Behaviour::world() const { return object_->world(); }

SceneObject::SceneObject(World& world, std::string n) : world_(&world), id_(world.nextObjectId()), name(std::move(n)) {}

SceneObject::~SceneObject() { destroyTasks(); }

void SceneObject::setActive(bool active) {
    if (active && !active_) world_->wakeParkedStarts();
    active_ = active;
}

void SceneObject::setParent(SceneObject* parent) {
    if (parent_ == parent) return;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

SceneObject* SceneObject::findChild(std::string_view childName) const {
    for (auto* c : children_) {
        if (c->name == childName) return c;
        if (auto* found = c->findChild(childName)) return found;
    }
    return nullptr;
}

Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

Vec3 SceneObject::transformPoint(const Vec3& p) const {
    Vec3 scaled{p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
    Vec3 local = localRotation.rotate(scaled) + localPosition;
    return parent_ ? parent_->transformPoint(local) : local;
}

void SceneObject::setPositionUnderParent(const Vec3& worldPosition) {
    // Invert the parent's transform: translate, unrotate, unscale.
    Quat r = parent_->rotation();
    // The conjugate undoes the parent's rotation only while that quaternion has unit length.
    Vec3 rel = Quat{r.w, -r.x, -r.y, -r.z}.rotate(worldPosition - parent_->position());
    Vec3 s{1, 1, 1};
    // Scales multiply up the chain: under a parent scaled 2 and a grandparent scaled 3, an
    // unrotated world offset of 12 becomes a local 2.
    for (const SceneObject* o = parent_; o; o = o->parent_) s = {s.x * o->localScale.x, s.y * o->localScale.y, s.z * o->localScale.z};
    // An axis scaled to zero has no inverse; it gets 0 instead of an infinity or NaN.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    localPosition = {safeDiv(rel.x, s.x), safeDiv(rel.y, s.y), safeDiv(rel.z, s.z)};
}

void SceneObject::attach(std::unique_ptr<Behaviour> b) {
    b->object_ = this;
    Behaviour& added = *b;
    behaviours_.push_back(std::move(b));
    noteAdded(added);
    if (awake_) {
        added.Awake();
        world_->queueStart(added);
    }
}

void SceneObject::noteAdded(Behaviour& b) {
    // Misses are cached too, so a stale null would hide the new behaviour.
    lookups_.clear();
    if (!body_)
        if (auto* body = dynamic_cast<Body*>(&b)) body_ = body;
    if (!collider_)
        if (auto* collider = dynamic_cast<Collider*>(&b)) {
            collider_ = collider;
            if (!template_) world_->listPhysical(*this);
        }
}

int SceneObject::send(std::string_view message, const Arg& arg) {
    world_->requireFrameThread("SceneObject::send");
    int receivers = 0;
    // A handler may add behaviours and so reallocate the vector; indexing and rereading the size
    // stay valid, and late additions get the message too.
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour& b = *behaviours_[i];
        const MessageTable* table = b.messages();
        const MessageTable::Handler* h = table ? table->find(message) : nullptr;
        if (!h) continue;
        // Counted before the call, so a receiver that rejects the argument still counts.
        ++receivers;
        if (!(*h)(b, arg))
            logError("message " + std::string(message) + " to " + name + " carries an argument of the wrong type; ignored");
    }
    if (receivers == 0) logError("message " + std::string(message) + " has no receiver on " + name);
    return receivers;
}

TaskHandle SceneObject::start(Task<> task) {
    world_->requireFrameThread("SceneObject::start");
    if (!task.h_) return {};
    auto& promise = task.h_.promise();
    auto control = std::make_shared<detail::TaskControl>();
    promise.owner = this;
    promise.control = control;
    promise.topLevel = true;
    auto handle = task.h_;
    tasks_.push_back(std::move(task));
    // Marks the frame as executing, so that a stop from within its first step does not destroy it.
    control->running = true;
    handle.resume();
    control->running = false;
    return TaskHandle(control);
}

void SceneObject::stop(TaskHandle& handle) {
    auto control = handle.control_.lock();
    handle = {};
    if (!control || control->finished) return;
    control->finished = true;
    if (control->running) {  // stopped from inside itself: ends at its next wait
        control->stopRequested = true;
        world_->noteFinishedTask(*this);
        return;
    }
    // The task is suspended here, so its frame can be destroyed at once.
    tasks_.remove_if([&](const Task<>& t) { return t.h_.promise().control == control; });
}

void SceneObject::reapFinishedTasks() {
    tasks_.remove_if([](const Task<>& t) {
        auto& c = *t.h_.promise().control;
        return c.finished && !c.running;
    });
}

void SceneObject::destroyTasks() {
    // Destroying a frame runs its awaiters' destructors, which unlink them from the queues.
    while (!tasks_.empty()) tasks_.pop_front();
}

namespace detail {
void PromiseBase::finishTopLevel() noexcept {
    control->finished = true;
    if (error) {
        std::string what = "unknown error";
        // Rethrowing is the only way to read a stored exception; one not derived from
        // std::exception keeps the default text.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        logError("task of " + owner->name + " ended by an error: " + what);
    }
    owner->world().noteFinishedTask(*owner);
}
}  // namespace detail

}  // namespace kest::engine
