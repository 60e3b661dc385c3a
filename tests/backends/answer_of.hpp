#pragma once
// Sends one request through an HTTP service and waits for its answer, for tests on a thread of
// their own; a request still unanswered after `patience` is cancelled and fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "platform/http.hpp"

namespace kest::testing {

inline platform::HttpResponse answerOf(platform::Http& http, platform::HttpRequest request,
                                       std::chrono::milliseconds patience) {
    auto answer = std::make_shared<std::promise<platform::HttpResponse>>();
    auto future = answer->get_future();
    auto id = http.send(std::move(request), [answer](platform::HttpResponse r) { answer->set_value(std::move(r)); });
    if (future.wait_for(patience) != std::future_status::ready) {
        http.cancel(id);
        ADD_FAILURE() << "no answer in time";
        return {};
    }
    return future.get();
}

}  // namespace kest::testing
