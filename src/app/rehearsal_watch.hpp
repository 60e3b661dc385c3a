#pragma once
// What a rehearsal watches while the client plays: every HTTP exchange (how long it took, what
// came back) and every log line. Both are kept in order with a running number, so that the
// player can take what came during one mission. Filled on any thread, read on the frame loop.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "platform/http.hpp"

namespace kest::app {

struct Exchange {
    std::string method;
    std::string url;
    platform::AnswerKind answerKind = platform::AnswerKind::Record;
    int status = 0;
    std::string error;
    double seconds = 0;  // wall clock: real I/O takes real time, whatever the frame clock does
};

struct WatchedLine {
    std::string text;
    bool isError = false;
};

// A list that any thread appends to and the frame loop reads from a mark on.
template <class T>
class Journal {
public:
    void add(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    std::size_t mark() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    std::vector<T> since(std::size_t mark) const {
        std::lock_guard lock(mutex_);
        return {items_.begin() + std::ptrdiff_t(std::min(mark, items_.size())), items_.end()};
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
};

// Passes every request on to the real service and notes each exchange once it is answered.
class WatchedHttp : public platform::Http {
public:
    WatchedHttp(std::unique_ptr<platform::Http> inner, std::shared_ptr<Journal<Exchange>> journal)
        : inner_(std::move(inner)), journal_(std::move(journal)) {}
    platform::RequestId send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) override;
    void cancel(platform::RequestId id) override { inner_->cancel(id); }

private:
    std::unique_ptr<platform::Http> inner_;
    std::shared_ptr<Journal<Exchange>> journal_;
};

// What becomes of a watched line once noted.
enum class LogForward { Nothing, ToPreviousSink };

// While it lives, every log line is noted (and handed on to the sink it replaced, when asked);
// that sink comes back when it goes.
class LogWatch {
public:
    LogWatch(std::shared_ptr<Journal<WatchedLine>> journal, LogForward forward);
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

private:
    LogSink previous_;
};

}  // namespace kest::app
