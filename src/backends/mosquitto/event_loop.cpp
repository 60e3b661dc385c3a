/*
 * Runs one thread that waits in epoll, calls the handlers of the sockets that are ready, then the
 * posted tasks, then the tickers once their time has come. Other threads hand it work through a
 * task list under a mutex and a write to an eventfd, which ends the wait. The tickers have no
 * lock, so they are changed on the loop's thread, which run() and post() reach. Handlers and
 * tickers are raw pointers that their owners keep alive while registered.
 */
#include "backends/mosquitto/event_loop.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>

namespace kest::backends {
namespace {
constexpr auto kTick = std::chrono::milliseconds(100);
}  // namespace

EventLoop::EventLoop() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
        std::string why = std::strerror(errno);
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        throw std::runtime_error("cannot make the network loop: " + why);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the wake-up
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    // The constructor waits until threadId_ is set, because onLoopThread() reads it without a
    // lock.
    std::promise<void> started;
    thread_ = std::thread([this, &started] {
        threadId_ = std::this_thread::get_id();
        started.set_value();
        loop();
    });
    started.get_future().wait();
}

EventLoop::~EventLoop() {
    // Set before the wake-up, so the loop finds it when the write ends its wait.
    stopping_ = true;
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
    ::close(epoll_);
}

bool EventLoop::watch(int fd, std::uint32_t events, Handler* handler) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = handler;
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
}

void EventLoop::change(int fd, std::uint32_t events, Handler* handler) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = handler;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::forget(int fd) { ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void EventLoop::addTicker(Ticker* ticker) { tickers_.push_back(ticker); }

void EventLoop::removeTicker(Ticker* ticker) { std::erase(tickers_, ticker); }

void EventLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void EventLoop::run(const std::function<void()>& task) {
    // Waiting here for a posted task would never end: this thread is the one that has to run it.
    if (onLoopThread()) return task();
    std::promise<void> done;
    post([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void EventLoop::runPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(tasksMutex_);
        // Taken under the lock but run outside it, so a task may itself call post(); what it adds
        // goes into the next batch.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
}

void EventLoop::loop() {
    constexpr int kBatch = 256;
    epoll_event events[kBatch];
    auto nextTick = std::chrono::steady_clock::now() + kTick;
    std::vector<Ticker*> ticking;
    while (!stopping_) {
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - std::chrono::steady_clock::now());
        // With 37 ms left to the tick the wait is at most 37 ms; an overdue tick gives 0, which
        // only polls.
        int n = ::epoll_wait(epoll_, events, kBatch, int(std::max<long>(0, wait.count())));
        // Handlers are owned by objects that leave only through posted tasks, which run after
        // the batch: an event of this batch never reaches a handler that has gone.
        for (int i = 0; i < n; ++i) {
            if (events[i].data.ptr) {
                static_cast<Handler*>(events[i].data.ptr)->ready(events[i].events);
            } else {
                // Reading resets the eventfd's counter; otherwise epoll would report it again at
                // once and the loop would spin.
                std::uint64_t count;
                (void)!::read(wake_, &count, sizeof count);
            }
        }
        runPosted();
        if (auto now = std::chrono::steady_clock::now(); now >= nextTick) {
            // Counted from now, so a late round shifts the later ticks instead of bunching them
            // up.
            nextTick = now + kTick;
            ticking = tickers_;  // a tick may end its own connection
            for (Ticker* t : ticking) t->tick(now);
        }
    }
    // Tasks that arrived as the loop was ending still run, or a run() waiting for one would hang.
    runPosted();
}

}  // namespace kest::backends
