#pragma once
// The World: scenes, objects, the single-threaded frame loop and its clocks.
//
// One frame, in order:
//  1. drain the hand-over queue (background completions);
//  2. input: keys and the keyboard focus, pointer events, hover, pointer hooks, button clicks;
//  3. start-up of behaviours not started yet, then every behaviour's Update;
//  4. tasks waiting for the next frame, for seconds or for a condition; physics contacts;
//  5. the GUI pass;
//  6. tasks waiting for the end of the frame; removal of destroyed objects; a requested scene load.
//
// A World belongs to the thread that made it, its frame thread: making, destroying and
// loading there only, and so for starting tasks and sending messages on its objects. Another
// thread hands its work over with poster().
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/handover.hpp"
#include "engine/input.hpp"
#include "engine/keyboard_focus.hpp"
#include "engine/pending_io.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/scheduler.hpp"
#include "engine/services.hpp"

namespace kest::engine {

class World {
public:
    explicit World(Services services = {}, Settings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Services& services() { return services_; }
    const Settings& settings() const { return settings_; }
    Settings& settings() { return settings_; }

    // ---- scenes
    using SceneBuilder = std::function<void(World&)>;
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // Replaces all objects not marked to survive with the scene's objects at the end of the
    // frame. An unknown name is logged as an error and the current scene stays.
    void loadScene(const std::string& name);
    // Replaces the scene at once; for start-up, outside of frames. Called during a frame it
    // would free objects the frame is still iterating, so there it logs an error and falls
    // back to loadScene.
    void loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }

    // ---- objects
    SceneObject& create(std::string name, SceneObject* parent = nullptr);
    // Templates live outside the scenes and survive every load; built once, by name.
    SceneObject& createTemplate(std::string name);
    SceneObject* findTemplate(std::string_view name) const;
    // A deep copy with fresh behaviours whose fields start as the original's.
    SceneObject& instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    // Takes effect at the end of the frame, for the object and its children.
    void destroy(SceneObject& object);

    // The finders see live objects only: an object destroyed this frame is gone for them,
    // though it stays in memory until the frame ends.
    SceneObject* find(std::string_view name) const;                    // active or not
    std::vector<SceneObject*> findWithTag(std::string_view tag) const;  // active only
    template <class B>
    B* findBehaviour() const {
        for (auto& o : objects_)
            if (o->liveAndActive())
                if (auto* b = o->get<B>()) return b;
        return nullptr;
    }
    template <class B>
    std::vector<B*> findBehaviours() const {
        std::vector<B*> out;
        for (auto& o : objects_)
            if (o->liveAndActive())
                if (auto* b = o->get<B>()) out.push_back(b);
        return out;
    }
    const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }

    // Class-wide instances (see engine/singleton.hpp) live per World, so that several Worlds in
    // one process never share one. `key` is the address of a per-class static.
    Ref<Behaviour> singleton(const void* key) const;
    void setSingleton(const void* key, Ref<Behaviour> instance) { singletons_[key] = std::move(instance); }

    // ---- time
    float deltaTime() const { return deltaTime_; }           // seconds of the current frame
    double time() const { return time_; }                    // sum of frame times
    std::uint64_t frameCount() const { return frameCount_; }
    // The local wall clock. By default the system clock; a manual clock starts at a fixed
    // instant and advances with the frames, so tests of dates run deterministically.
    std::chrono::system_clock::time_point now() const;
    void useManualClock(std::chrono::system_clock::time_point start);

    // ---- outside work and quiet stretches, for the virtual clock (engine/virtual_clock.hpp)
    // A hold on the world's gauge of outside work (engine/pending_io.hpp): take one for work the
    // world waits on that no engine::callback await covers, and let it go when the work is done.
    IoHold holdIo() { return pendingIo_->hold(); }
    // True while some outside work is under way or its answer waits in the hand-over queue.
    bool ioPending() const { return pendingIo_->any() || !handOver_->empty(); }
    // When nothing but timers waits, the world time the first of them is due (infinity when
    // nothing waits at all); none when the next frame may do something: a task waits for a
    // frame or a condition, a behaviour updates or draws, something starts, moves or goes.
    std::optional<double> quietUntil() const;
    // Moves time forward without frames so that a frame of `dt` lands at `t`; a `t` within one
    // frame from now changes nothing.
    void skipTo(double t, float dt);

    // ---- frames
    void step(float dt);
    bool inFrame() const { return inFrame_; }
    void stepFrames(int frames, float dt = 1.f / 60);
    void stepSeconds(double seconds, float dt = 1.f / 60);
    // The renderer's GUI pass; it calls runGuiHooks one or more times. Default: once.
    void setGuiPass(std::function<void()> pass) { guiPass_ = std::move(pass); }
    void runGuiHooks();

    // What the scene asks of the window that draws it; a headless run leaves it unanswered.
    struct ViewRequests {
        std::string screenshotPath;  // cleared once the window has written it
    };
    ViewRequests& view() { return view_; }
    // The size of the window in pixels, kept up to date by the window that draws the world;
    // a headless run keeps the window's default size.
    struct ScreenSize {
        int width = 540, height = 960;
    };
    ScreenSize& screen() { return screen_; }

    Poster poster() const { return Poster(handOver_); }
    // Throws std::logic_error, naming `what` and the way back through poster(), when called
    // off the frame thread. One comparison of thread ids: cheap enough for every build.
    void requireFrameThread(const char* what) const {
        if (std::this_thread::get_id() != frameThread_) [[unlikely]] refuseOffFrameThread(what);
    }
    Input& input() { return input_; }
    KeyboardFocus& keyboardFocus() { return keyboardFocus_; }
    Physics& physics() { return physics_; }

    // ---- used by awaiters and objects
    WaitList& nextFrameQueue() { return nextFrame_; }
    WaitList& timedQueue() { return timed_; }
    WaitList& endOfFrameQueue() { return endOfFrame_; }
    void noteFinishedTask(SceneObject& owner);
    std::uint64_t nextObjectId() { return ++lastObjectId_; }
    void queueStart(Behaviour& b);
    // Starts waiting on inactive objects are parked until some object is activated, so that
    // hidden objects cost nothing while they stay hidden.
    void wakeParkedStarts();
    // Scene objects with a collider, in creation order: all that the physics step walks.
    const std::vector<SceneObject*>& physicalObjects() const { return physical_; }
    void listPhysical(SceneObject& object);

private:
    [[noreturn]] static void refuseOffFrameThread(const char* what);
    void removeObject(SceneObject& object);
    void runStarts();
    // Calls `hook` on every started, enabled behaviour with that hook of the live, active
    // objects on the hook's list (objects made during the pass wait for the next one).
    void runHook(FrameHook which, void (Behaviour::*hook)());
    void listHooks(SceneObject& object, unsigned hooks);
    enum class Resume { WhenDue, All };
    void runDue(WaitList& queue, Resume which);
    void reapTasks();
    void removeDestroyed();
    void replaceScene(const std::string& name);
    void inputStep();

    std::thread::id frameThread_ = std::this_thread::get_id();
    Services services_;
    Settings settings_;
    std::shared_ptr<HandOverQueue> handOver_ = std::make_shared<HandOverQueue>();
    std::shared_ptr<PendingIo> pendingIo_ = std::make_shared<PendingIo>();
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::vector<std::shared_ptr<SceneObject>> templates_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<Behaviour>> parkedStart_;
    // Objects by hook, each list in creation order (the order the frame visits objects).
    std::vector<SceneObject*> physical_, updating_, drawingGui_;
    std::vector<std::weak_ptr<SceneObject>> finishedOwners_;
    bool destroyRequested_ = false;
    bool inFrame_ = false;
    std::unordered_map<const void*, Ref<Behaviour>> singletons_;
    WaitList nextFrame_, timed_, endOfFrame_;
    float deltaTime_ = 0;
    double time_ = 0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t lastObjectId_ = 0;
    bool manualClock_ = false;
    std::chrono::system_clock::time_point manualStart_;
    std::function<void()> guiPass_;
    Input input_;
    KeyboardFocus keyboardFocus_;
    Physics physics_;
    ViewRequests view_;
    ScreenSize screen_;
};

}  // namespace kest::engine
