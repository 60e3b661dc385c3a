#pragma once
// Frame tasks: C++20 coroutines owned by a scene object.
//
// A top-level Task is started with SceneObject::start, which runs its first step at once.
// It may co_await the awaitables of engine/awaitables.hpp and other Tasks (which then run as
// part of it). Destroying the owner destroys every suspended task; the awaiters unlink
// themselves in their destructors, so late completions find no one.
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kest::engine {

class SceneObject;

namespace detail {

struct TaskControl {
    bool finished = false;
    bool running = false;         // on the call stack right now
    bool stopRequested = false;   // stopped while running: never resumed again
};

struct PromiseBase {
    std::coroutine_handle<> continuation;  // set when awaited by another task
    std::exception_ptr error;
    // The top-level task this coroutine runs as part of, and the scene object that owns it.
    std::shared_ptr<TaskControl> control;
    SceneObject* owner = nullptr;
    bool topLevel = false;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& p = h.promise();
            if (!p.topLevel) return p.continuation;
            p.finishTopLevel();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
    void finishTopLevel() noexcept;  // logs an escaped exception with the owner's name
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    template <class U>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};
template <>
struct Promise<void> : PromiseBase {
    void return_void() noexcept {}
};

}  // namespace detail

// Thrown into the awaiting task when it awaits a Task that holds no coroutine (default-made
// or moved from): there is no result that could ever arrive.
class BrokenPromise : public std::logic_error {
public:
    BrokenPromise() : std::logic_error("broken promise: awaited a task that holds no coroutine") {}
};

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::Promise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Task() { destroy(); }

    bool done() const { return !h_ || h_.done(); }

    // Awaiting a task runs it as part of the awaiting one; its result or exception comes back.
    bool await_ready() const {
        if (!h_) throw BrokenPromise();
        return h_.done();
    }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
        auto& child = h_.promise();
        child.continuation = awaiting;
        child.owner = awaiting.promise().owner;
        child.control = awaiting.promise().control;
        return h_;
    }
    T await_resume() {
        auto& p = h_.promise();
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }

private:
    friend class SceneObject;
    explicit Task(Handle h) : h_(h) {}
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Identifies a started task so that it can be stopped; empty once the task is gone.
class TaskHandle {
public:
    TaskHandle() = default;
    bool running() const {
        auto c = control_.lock();
        return c && !c->finished;
    }

private:
    friend class SceneObject;
    explicit TaskHandle(std::weak_ptr<detail::TaskControl> c) : control_(std::move(c)) {}
    std::weak_ptr<detail::TaskControl> control_;
};

}  // namespace kest::engine
