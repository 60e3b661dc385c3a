#pragma once
// One network thread over epoll, shared by many MQTT connections and their intake guards, so
// that a crowd of clients costs a few threads rather than one or two each. Owners register
// their sockets with a handler that runs on the loop's thread; every registered ticker runs
// every 100 ms there, for timeouts and keep-alives.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kest::backends {

class EventLoop {
public:
    class Handler {
    public:
        // `events` as epoll reports them (EPOLLIN, EPOLLOUT, EPOLLHUP, EPOLLERR).
        virtual void ready(std::uint32_t events) = 0;

    protected:
        ~Handler() = default;
    };
    class Ticker {
    public:
        virtual void tick(std::chrono::steady_clock::time_point now) = 0;

    protected:
        ~Ticker() = default;
    };

    EventLoop();  // starts the thread
    ~EventLoop();  // joins it; whatever is registered must have gone first
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // On the loop's thread only. `forget` comes before the socket is closed.
    bool watch(int fd, std::uint32_t events, Handler* handler);
    void change(int fd, std::uint32_t events, Handler* handler);
    void forget(int fd);
    void addTicker(Ticker* ticker);
    void removeTicker(Ticker* ticker);

    // From any thread: runs `task` on the loop's thread soon.
    void post(std::function<void()> task);
    // Runs `task` on the loop's thread and returns once it has run; at once when called there.
    void run(const std::function<void()>& task);
    bool onLoopThread() const { return std::this_thread::get_id() == threadId_; }

private:
    void loop();
    void runPosted();

    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: a task was posted, or the loop is to end
    std::atomic<bool> stopping_{false};
    std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<Ticker*> tickers_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace kest::backends
