#pragma once
// HTTP client over libcurl's multi interface, run on one background thread of its own.
#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/http.hpp"

namespace kest::backends {

class CurlHttp final : public platform::Http {
public:
    static constexpr long kStallBytesPerSecond = 16;

    struct Options {
        // Time allowed for the connection to be set up (name lookup, TCP and TLS handshake).
        std::chrono::seconds connectTimeout{15};
        // A transfer that moves less than kStallBytesPerSecond for this long is abandoned, so
        // that a server dripping a byte now and then cannot hold a request. There is
        // deliberately no limit on a request's total time.
        std::chrono::seconds stallTimeout{60};
        // The most an answer may hold after decompression (headers and body); past it the
        // request fails with an error text that says so.
        std::size_t maxRecordBytes = 8u << 20;
        std::size_t maxPictureBytes = 16u << 20;
    };

    CurlHttp();
    explicit CurlHttp(Options options);
    // Stops the worker; requests still pending are dropped without calling their `done`.
    // Must not be called from inside a `done` callback.
    ~CurlHttp() override;

    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    // `done` runs on the worker thread. It may call `send` and `cancel`; while it runs, other
    // threads calling `send` or `cancel` wait for it.
    platform::RequestId send(platform::HttpRequest request,
                             std::function<void(platform::HttpResponse)> done) override;
    void cancel(platform::RequestId id) override;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kest::backends
