#pragma once
// HTTP client service. Requests are sent in the background; `done` is called exactly once
// (unless the request is cancelled first) and may be called from any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kest::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What an answer is expected to hold. The service bounds each kind's size on its own terms.
enum class AnswerKind { Record, Picture };

// Whether the transport may put the request on a kept-alive connection. A connection found dead
// after the server has read a request makes a transport send it once more on its own, so a
// request that must not count twice goes out `Once`: on a connection of its own, never retried.
enum class Delivery { Reusable, Once };

struct HttpRequest {
    std::string method = "GET";   // "GET" or "POST"
    std::string url;              // sent exactly as given
    HeaderList headers;           // the caller's own headers, in order
    std::string body;             // POST only; sent with Content-Length, never chunked
    std::string contentType;      // POST only
    AnswerKind answerKind = AnswerKind::Record;
    Delivery delivery = Delivery::Reusable;
};

struct HttpResponse {
    // Empty on success; the transport's description on failure; "404 Not Found" style for
    // statuses of 400 and above.
    std::string error;
    int status = 0;
    std::string body;
    HeaderList headers;           // several lines of one name stay several entries
    // True only when the request surely never reached the server (connection refused, name
    // not found, connect timeout), so sending it again cannot make it count twice. False on
    // every answer and whenever the transport broke after sending began.
    bool nothingSent = false;
};

using RequestId = std::uint64_t;

class Http {
public:
    virtual ~Http() = default;
    virtual RequestId send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
    // After cancel returns, `done` of that request is never called.
    virtual void cancel(RequestId id) = 0;
};

}  // namespace kest::platform
