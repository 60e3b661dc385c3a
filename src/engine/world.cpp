/*
 * Runs the single-threaded frame loop over the scene objects it owns. Changes asked for in the
 * middle of a frame are only recorded, as marks, queued entries or a scene name, and step carries
 * them out at fixed points, so that a pass can hold plain pointers while hooks and tasks run. New
 * behaviours go through queueStart to runStarts, which also puts their objects on the hook lists.
 * Waiting tasks sit in three queues that runDue works through.
 */
#include "engine/world.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "engine/elements.hpp"
#include "engine/log.hpp"

namespace kest::engine {

World::World(Services services, Settings settings) : services_(services), settings_(std::move(settings)) {}

World::~World() {
    handOver_->close();
    // Tasks go before objects so that no awaiter outlives the queues it is linked into.
    for (auto& o : objects_) o->destroyTasks();
    for (auto& o : templates_) o->destroyTasks();
    objects_.clear();
    templates_.clear();
}

// ---- scenes

void World::registerScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

// The map's std::less<> comparator lets a string_view be looked up without building a string.
bool World::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void World::refuseOffFrameThread(const char* what) {
    throw std::logic_error(std::string(what) +
                           " called off the world's frame thread; hand the work to the frame loop with world.poster() "
                           "(engine/handover.hpp)");
}

void World::loadScene(const std::string& name) {
    requireFrameThread("World::loadScene");
    if (!hasScene(name)) {
        logError("scene " + name + " does not exist; the current scene stays");
        return;
    }
    // A second request before the load overwrites this one, so the last name wins.
    pendingScene_ = name;
}

void World::loadSceneNow(const std::string& name) {
    requireFrameThread("World::loadSceneNow");
    if (inFrame_) {
        logError("loadSceneNow(" + name + ") called during a frame; use loadScene: " + name +
                 " loads at the end of this frame instead");
        loadScene(name);
        return;
    }
    if (!hasScene(name)) {
        logError("scene " + name + " does not exist; the current scene stays");
        return;
    }
    replaceScene(name);
}

// The name must be registered: the builder is looked up below without a check, which is why both
// loading calls test hasScene first.
void World::replaceScene(const std::string& name) {
    for (auto& o : objects_) {
        bool survives = false;
        // The whole parent chain counts, so the children of a surviving object stay with it.
        for (const SceneObject* p = o.get(); p; p = p->parent()) survives = survives || p->surviveLoads;
        if (!survives) o->destroyPending_ = true;
    }
    // Without this flag removeDestroyed returns at once and the old scene would stay.
    destroyRequested_ = true;
    // Comes before the new name and the builder, so OnDestroy hooks still see the old scene name.
    removeDestroyed();
    sceneName_ = name;
    scenes_.find(name)->second(*this);
}

// ---- objects

SceneObject& World::create(std::string name, SceneObject* parent) {
    requireFrameThread("World::create");
    auto o = std::make_shared<SceneObject>(*this, std::move(name));
    o->awake_ = true;
    o->setParent(parent);
    objects_.push_back(o);
    return *o;
}

SceneObject& World::createTemplate(std::string name) {
    requireFrameThread("World::createTemplate");
    auto o = std::make_shared<SceneObject>(*this, std::move(name));
    // The mark makes queueStart pass over its behaviours, and the separate list hides the template
    // from the finders.
    o->template_ = true;
    templates_.push_back(o);
    return *o;
}

// Matches roots only, so a child inside a template that has the same name is passed over.
SceneObject* World::findTemplate(std::string_view name) const {
    for (auto& t : templates_)
        if (t->name == name && !t->parent()) return t.get();
    return nullptr;
}

namespace {

// Leads from originals to their copies within one instantiate call; an object outside the copied
// tree gives null.
class CopyMap : public CopyRemap {
public:
    SceneObject* map(SceneObject* original) const override {
        auto it = copies.find(original);
        return it == copies.end() ? nullptr : it->second.get();
    }
    std::shared_ptr<SceneObject> share(SceneObject* copy) const override { return copy->shared_from_this(); }
    std::unordered_map<const SceneObject*, std::shared_ptr<SceneObject>> copies;
};

}  // namespace

// Works in three passes: copy the tree, remap references, then call Awake. For a parent A with
// child B, a reference from A to B can only be turned into one to the new B once both copies
// exist, and an Awake run any earlier could still see the original B.
SceneObject& World::instantiate(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
    requireFrameThread("World::instantiate");
    CopyMap map;
    std::vector<std::pair<const SceneObject*, SceneObject*>> order;  // parents before children
    std::function<SceneObject&(const SceneObject&, SceneObject*)> copyTree = [&](const SceneObject& from, SceneObject* to) -> SceneObject& {
        auto o = std::make_shared<SceneObject>(*this, from.name);
        o->tag = from.tag;
        o->active_ = from.active_;
        o->localPosition = from.localPosition;
        o->localRotation = from.localRotation;
        o->localScale = from.localScale;
        o->setParent(to);
        for (auto& b : from.behaviours_) {
            auto c = b->clone();
            c->object_ = o.get();
            // A started_ carried over from a running original would make runStarts skip the copy's
            // Start.
            c->started_ = false;
            o->behaviours_.push_back(std::move(c));
            o->noteAdded(*o->behaviours_.back());
        }
        objects_.push_back(o);
        map.copies[&from] = o;
        order.emplace_back(&from, o.get());
        for (auto* child : from.children_) copyTree(*child, o.get());
        return *o;
    };
    SceneObject& root = copyTree(original, parent);
    root.localPosition = position;
    root.localRotation = rotation;
    if (parent) root.setPosition(position);
    for (auto& [from, copy] : order)
        for (auto& b : copy->behaviours_) b->remap(map);
    for (auto& [from, copy] : order) {
        copy->awake_ = true;
        // Goes by index because an Awake may add behaviours to this list. An Awake may also
        // destroy its own object, as a second Singleton does; that only sets a mark, so the object
        // is still there for the rest of the loop.
        for (std::size_t i = 0; i < copy->behaviours_.size(); ++i) {
            copy->behaviours_[i]->Awake();
            queueStart(*copy->behaviours_[i]);
        }
    }
    return root;
}

// Only sets marks. Until removeDestroyed runs, the object's waiting tasks can still be resumed, as
// resumeWaiting does not look at the mark.
void World::destroy(SceneObject& object) {
    requireFrameThread("World::destroy");
    object.destroyPending_ = true;
    destroyRequested_ = true;
}

SceneObject* World::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name == name && !o->destroyPending_) return o.get();
    return nullptr;
}

std::vector<SceneObject*> World::findWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->tag == tag && o->liveAndActive()) out.push_back(o.get());
    return out;
}

Ref<Behaviour> World::singleton(const void* key) const {
    auto it = singletons_.find(key);
    return it == singletons_.end() ? Ref<Behaviour>{} : it->second;
}

void World::queueStart(Behaviour& b) {
    if (b.object_->template_) return;
    // Held as a Ref because the object may be gone before runStarts reaches the entry.
    pendingStart_.push_back(Ref<Behaviour>(b.object_->shared_from_this(), &b));
}

// Brings back every parked entry, whichever object was activated; runStarts parks those still
// hidden again.
void World::wakeParkedStarts() {
    if (parkedStart_.empty()) return;
    pendingStart_.insert(pendingStart_.end(), parkedStart_.begin(), parkedStart_.end());
    parkedStart_.clear();
}

namespace {

// Lists stay in creation order; objects mostly join at the end.
void insertById(std::vector<SceneObject*>& list, SceneObject& object) {
    if (list.empty() || list.back()->id() < object.id()) {
        list.push_back(&object);
        return;
    }
    // An older object that joins late goes into the middle: id 5 joining 3, 7, 9 lands before 7.
    auto at = std::lower_bound(list.begin(), list.end(), object.id(),
                               [](const SceneObject* o, std::uint64_t id) { return o->id() < id; });
    list.insert(at, &object);
}

}  // namespace

// Duplicates are not looked for, so an object must be listed here only once.
void World::listPhysical(SceneObject& object) { insertById(physical_, object); }

void World::listHooks(SceneObject& object, unsigned hooks) {
    // Keeps an object from being listed twice, which would run its hooks twice a frame. If Update
    // is listed already and a second behaviour brings Update and OnGUI, only OnGUI is added.
    unsigned added = hooks & ~object.listedHooks_;
    object.listedHooks_ |= hooks;
    if (added & kUpdateHook) insertById(updating_, object);
    if (added & kGuiHook) insertById(drawingGui_, object);
}

// ---- time

std::chrono::system_clock::time_point World::now() const {
    if (!manualClock_) return std::chrono::system_clock::now();
    return manualStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(time_));
}

void World::useManualClock(std::chrono::system_clock::time_point start) {
    manualClock_ = true;
    // Takes off the time already run, so that now() gives `start` at this moment: at time 5 the
    // stored origin is 5 s before `start`.
    manualStart_ = start - std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(time_));
}

// ---- quiet stretches

std::optional<double> World::quietUntil() const {
    // Parked starts are left out, because they wait for an activation that something else must
    // bring about.
    if (!nextFrame_.empty() || !endOfFrame_.empty() || !pendingStart_.empty() || destroyRequested_ ||
        !pendingScene_.empty() || !physical_.empty())
        return std::nullopt;
    for (const auto* list : {&updating_, &drawingGui_})
        for (const SceneObject* o : *list) {
            // The same tests as in runHook, so hidden objects and disabled behaviours do not hold
            // time back.
            if (!o->liveAndActive()) continue;
            for (const auto& b : o->behaviours_)
                if (b->enabled && b->started_ && (b->hooks_ & (kUpdateHook | kGuiHook))) return std::nullopt;
        }
    double until = std::numeric_limits<double>::infinity();
    for (const WaitNode* n = timed_.front(); n; n = n->next()) {
        std::optional<double> at = n->wakeAt();
        // Without a known wake time the node has to be asked each frame, so nothing may be
        // skipped.
        if (!at) return std::nullopt;
        until = std::min(until, *at);
    }
    return until;
}

void World::skipTo(double t, float dt) {
    // From time 10 with a dt of 0.5, a `t` of 12 sets 11.5 and the next step lands on 12; a `t` of
    // 10.2 would give 9.7, so time stays at 10.
    if (t - dt > time_) time_ = t - dt;
}

// ---- frames

void World::step(float dt) {
    struct InFrame {  // also cleared when a hook throws out of the frame
        bool& flag;
        explicit InFrame(bool& f) : flag(f) { flag = true; }
        ~InFrame() { flag = false; }
    } inFrame(inFrame_);
    ++frameCount_;
    deltaTime_ = dt;
    time_ += dt;

    handOver_->drain();
    reapTasks();

    inputStep();
    reapTasks();

    // Before the Update pass, so a behaviour started here gets its first Update in the same frame.
    runStarts();
    runHook(kUpdateHook, &Behaviour::Update);
    reapTasks();

    runDue(nextFrame_, Resume::WhenDue);
    runDue(timed_, Resume::WhenDue);
    physics_.step(*this, dt);
    reapTasks();

    if (guiPass_) guiPass_(); else runGuiHooks();

    runDue(endOfFrame_, Resume::All);
    reapTasks();
    removeDestroyed();
    // The name is cleared before the builder runs, so a loadScene call made by the builder is kept
    // for the next frame's end.
    if (!pendingScene_.empty()) replaceScene(std::exchange(pendingScene_, {}));
}

void World::stepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) step(dt);
}

void World::stepSeconds(double s, float dt) {
    // The small allowance keeps a sum that rounding left just short of the end from costing
    // another frame. Time may overshoot: 0.1 s in steps of 0.03 takes four frames. `dt` must be
    // above zero for the loop to end.
    double end = time_ + s - 1e-9;
    while (time_ < end) step(dt);
}

void World::inputStep() {
    input_.beginFrame();
    keyboardFocus_.step(*this, input_.keys());
    SceneObject* over = input_.hovered();
    if (!over || !over->activeInHierarchy()) return;
    auto ref = over->self();
    auto each = [&](auto hook) {
        // The Ref is tested before each behaviour, since an earlier hook may have ended the
        // object.
        for (std::size_t i = 0; ref && i < over->behaviours_.size(); ++i) {
            Behaviour& b = *over->behaviours_[i];
            if (b.enabled && b.started_) hook(b);
        }
    };
    each([](Behaviour& b) { b.OnPointerOver(); });
    if (input_.wentDown()) each([](Behaviour& b) { b.OnPointerDown(); });
    if (input_.wentUp()) {
        each([](Behaviour& b) { b.OnPointerUp(); });
        // Looked up after the OnPointerUp hooks, so a button that one of them disabled does not
        // click.
        if (auto* button = ref ? over->get<Button>() : nullptr; button && button->enabled && button->interactable && button->onClick)
            button->onClick();
    }
}

void World::runStarts() {
    // Taken out first, so behaviours queued by a Start wait for the next frame.
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& ref : batch) {
        Behaviour* b = ref.get();
        if (!b || b->started_ || b->object_->destroyPending_) continue;
        if (!b->object_->activeInHierarchy()) {
            parkedStart_.push_back(ref);
            continue;
        }
        // Set before Start runs, so another queued entry for the same behaviour is passed over.
        b->started_ = true;
        b->hooks_ = b->frameHooks();
        listHooks(*b->object_, b->hooks_);
        b->Start();
    }
}

void World::runHook(FrameHook which, void (Behaviour::*hook)()) {
    // Objects only join the lists at start-up and leave them at the end of the frame, so the
    // list does not change while the pass walks it.
    const auto& list = which == kUpdateHook ? updating_ : drawingGui_;
    for (std::size_t i = 0, count = list.size(); i < count; ++i) {
        SceneObject* o = list[i];
        if (!o->liveAndActive()) continue;
        // A behaviour added during the walk is not started yet, so it is passed over.
        for (std::size_t k = 0; k < o->behaviours_.size(); ++k) {
            Behaviour& b = *o->behaviours_[k];
            if (b.enabled && b.started_ && (b.hooks_ & which)) (b.*hook)();
        }
    }
}

void World::runGuiHooks() { runHook(kGuiHook, &Behaviour::OnGUI); }

void World::runDue(WaitList& queue, Resume which) {
    WaitList batch;
    // Working on a separate batch keeps a task that waits again at once from being resumed twice
    // in one pass.
    queue.moveAllTo(batch);
    WaitList notYet;
    // The front is read afresh each time because a resumed task can destroy others, whose nodes
    // then unlink themselves from the batch.
    while (WaitNode* n = batch.front()) {
        if (which == Resume::WhenDue && !n->due()) {
            notYet.push(*n);
            continue;
        }
        resumeWaiting(*n);
    }
    // Keep the waiting order: those not due go before any that arrived meanwhile.
    WaitList rest;
    // With A, B and C waiting and only B due, a B that waits again leaves the order A, C, B.
    queue.moveAllTo(rest);
    notYet.moveAllTo(queue);
    rest.moveAllTo(queue);
}

void resumeWaiting(WaitNode& n) {
    n.unlink();
    // Copied out before the resume, which may destroy the awaiter holding this node.
    auto handle = n.handle;
    detail::TaskControl* control = n.control;
    if (control && control->finished) return;
    bool wasRunning = control && control->running;
    if (control) control->running = true;
    handle.resume();
    // Puts back the earlier value, so a nested resume of the same task does not clear the mark
    // while the outer one still runs.
    if (control) control->running = wasRunning;
}

// Kept as a weak pointer, so an owner freed before the reaping is simply passed over.
void World::noteFinishedTask(SceneObject& owner) { finishedOwners_.push_back(owner.weak_from_this()); }

void World::reapTasks() {
    // Repeats because freeing tasks runs destructors, which could note further owners.
    while (!finishedOwners_.empty()) {
        auto batch = std::move(finishedOwners_);
        finishedOwners_.clear();
        for (auto& w : batch)
            if (auto o = w.lock()) o->reapFinishedTasks();
    }
}

void World::removeDestroyed() {
    if (!destroyRequested_) return;
    destroyRequested_ = false;
    // Children go with their parents.
    for (auto& o : objects_)
        for (const SceneObject* p = o->parent(); p && !o->destroyPending_; p = p->parent())
            if (p->destroyPending_) o->destroyPending_ = true;
    // Shared ownership keeps these objects in memory through their hooks and their removal from
    // the lists.
    std::vector<std::shared_ptr<SceneObject>> doomed;
    for (auto& o : objects_)
        if (o->destroyPending_) doomed.push_back(o);
    // Hooks of all doomed objects run before any of their tasks go, so one OnDestroy can still
    // reach another doomed object.
    for (auto& o : doomed)
        for (auto& b : o->behaviours_)
            if (b->started_) b->OnDestroy();
    // Destroyed tasks unlink their awaiters, so the wait queues keep no node of a freed coroutine.
    for (auto& o : doomed) o->destroyTasks();
    auto gone = [](const SceneObject* o) { return o->destroyPending_; };
    for (auto* list : {&physical_, &updating_, &drawingGui_}) std::erase_if(*list, gone);
    std::erase_if(objects_, [](const std::shared_ptr<SceneObject>& o) { return o->destroyPending_; });
    for (auto& o : doomed) {
        // A surviving parent holds plain pointers to its children, so a doomed child must leave it
        // before being freed.
        o->setParent(nullptr);
        o->children_.clear();
    }
    // Objects destroyed by OnDestroy hooks go in the next round.
}

}  // namespace kest::engine
