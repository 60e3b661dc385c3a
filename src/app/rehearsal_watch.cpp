/*
 * Stands between the client and its HTTP service and log sink, noting what passes in shared
 * journals. Requests and answers go through unchanged.
 */
#include "app/rehearsal_watch.hpp"

namespace kest::app {

platform::RequestId WatchedHttp::send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) {
    auto started = std::chrono::steady_clock::now();
    // Copied before the request is moved on below.
    Exchange seen{.method = request.method, .url = request.url, .answerKind = request.answerKind};
    auto noted = [journal = journal_, seen = std::move(seen), started, done = std::move(done)](
                     platform::HttpResponse response) mutable {
        seen.status = response.status;
        seen.error = response.error;
        seen.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Noted before the caller hears of the answer, so whatever done sets off already finds the
        // exchange in the journal.
        journal->add(std::move(seen));
        done(std::move(response));
    };
    return inner_->send(std::move(request), std::move(noted));
}

LogWatch::LogWatch(std::shared_ptr<Journal<WatchedLine>> journal, LogForward forward) {
    // Taken out first, so that the new sink holds its own copy: the sink runs on any thread.
    previous_ = setLogSink(nullptr);
    LogSink next = forward == LogForward::ToPreviousSink ? previous_ : LogSink{};
    // The sink owns its share of the journal and needs nothing from this object.
    setLogSink([journal = std::move(journal), next = std::move(next)](std::string_view line, bool isError) {
        journal->add({std::string(line), isError});
        if (next) next(line, isError);
    });
}

LogWatch::~LogWatch() { setLogSink(std::move(previous_)); }

}  // namespace kest::app
