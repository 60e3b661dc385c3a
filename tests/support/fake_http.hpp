#pragma once
// An HTTP service under the test's control: requests are recorded and answered by the test,
// either by a handler run at send time or later with answer().
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/http.hpp"

namespace kest::testing {

class FakeHttp : public platform::Http {
public:
    struct Sent {
        platform::RequestId id;
        platform::HttpRequest request;
        std::function<void(platform::HttpResponse)> done;
        bool answered = false;
        bool cancelled = false;
    };

    // When set, answers every request at once (the world still hands it over next frame).
    std::function<std::optional<platform::HttpResponse>(const platform::HttpRequest&)> autoAnswer;

    platform::RequestId send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) override {
        sent.push_back({++lastId, std::move(request), std::move(done)});
        if (autoAnswer)
            if (auto r = autoAnswer(sent.back().request)) answer(sent.back().id, std::move(*r));
        return lastId;
    }
    void cancel(platform::RequestId id) override {
        if (Sent* s = find(id)) s->cancelled = true;
    }

    // Answers a request that has not been answered or cancelled; false otherwise.
    bool answer(platform::RequestId id, platform::HttpResponse response) {
        Sent* s = find(id);
        if (!s || s->answered || s->cancelled) return false;
        s->answered = true;
        s->done(std::move(response));
        return true;
    }
    bool answerLast(platform::HttpResponse response) { return !sent.empty() && answer(sent.back().id, std::move(response)); }
    // The first request still waiting whose address contains `part`.
    Sent* pending(const std::string& part) {
        for (auto& s : sent)
            if (!s.answered && !s.cancelled && s.request.url.find(part) != std::string::npos) return &s;
        return nullptr;
    }
    int countSent(const std::string& part) const {
        int n = 0;
        for (auto& s : sent) n += s.request.url.find(part) != std::string::npos;
        return n;
    }
    static platform::HttpResponse ok(std::string body, platform::HeaderList headers = {}) {
        platform::HttpResponse r;
        r.status = 200;
        r.body = std::move(body);
        r.headers = std::move(headers);
        return r;
    }
    static platform::HttpResponse failure(std::string error, int status = 0, std::string body = {}) {
        platform::HttpResponse r;
        r.error = std::move(error);
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    // A transport failure before any byte went out (refused, name not found, connect timeout).
    static platform::HttpResponse unsent(std::string error = "Couldn't connect to server") {
        platform::HttpResponse r = failure(std::move(error));
        r.nothingSent = true;
        return r;
    }

    std::deque<Sent> sent;
    platform::RequestId lastId = 0;

private:
    Sent* find(platform::RequestId id) {
        for (auto& s : sent)
            if (s.id == id) return &s;
        return nullptr;
    }
};

}  // namespace kest::testing
