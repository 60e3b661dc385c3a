/*
 * Runs the libcurl transport against servers on loopback and checks what goes out on the wire and
 * what comes back as an answer, an error or silence. The fixture keeps a client and an httplib
 * server whose one handler records the request under a lock and then picks a reply by path. A test
 * sends through fetch, which blocks until the answer is in, and then compares the response with
 * the recorded request. Where httplib is too well behaved or hides details, small socket servers
 * take over: one serves a single connection and can misbehave on purpose, the other lets no
 * connection complete. Teardown order matters, since a handler may still be waiting and the server
 * waits for open connections.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <csignal>
#include <future>
#include <set>

#include "answer_of.hpp"
#include "backends/curl/curl_http.hpp"
#include "support/closed_port.hpp"
#include "support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using kest::backends::CurlHttp;
using kest::testing::answerOf;
using kest::platform::HeaderList;
using kest::platform::HttpRequest;
using kest::platform::HttpResponse;

constexpr auto kPatience = 20s;  // generous: CI may run this beside sanitizer builds

// What the server saw of one request.
struct Seen {
    std::string method;
    // Path and query as they came in the request line, still percent-encoded, so an address the
    // client rewrote shows up here.
    std::string target;
    std::string body;
    HeaderList headers;
};

// Names are compared with case, and every match is returned in order, so comparing with a
// one-element vector also proves that the header was not sent twice. A missing header gives an
// empty vector.
std::vector<std::string> valuesOf(const HeaderList& headers, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [n, v] : headers) if (n == name) values.push_back(v);
    return values;
}

// The port stays 0 from the zero initialisation, which lets bind pick a free one; FullBacklog
// overwrites it with the real port before connecting.
sockaddr_in loopbackAnyPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on 127.0.0.1 at a free port, which is stored in `port`.
int listenOnLoopback(int backlog, int& port) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAnyPort();
    socklen_t length = sizeof address;
    // The chosen port is known only after bind, so getsockname comes last and overwrites the
    // address that held port 0.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// A one-shot server that hands back the raw request head, for what httplib's parser hides (it
// drops headers whose value is empty), and that can fail in ways httplib will not.
class RawRequestCapture {
public:
    enum class Reply {
        NoContent,  // a complete 204 answer
        HangUp,     // closes the connection once the head is in, answering nothing
        Silence,    // keeps the connection open without a byte until the client gives up
        Drip,       // starts an answer, then sends one byte of its body every half second
    };

    // The listener already accepts connections at kernel level before the thread starts, so a
    // client may connect as soon as the constructor returns. The thread starts in the body, once
    // the members it uses exist.
    explicit RawRequestCapture(Reply reply = Reply::NoContent)
        : reply_(reply), listener_(listenOnLoopback(1, port_)) {
        thread_ = std::thread([this] { serveOnce(); });
    }
    // The order is shutdown, join, close: the descriptor must stay valid until the thread is done
    // with it. With no client, the woken accept fails and serveOnce ends. With one, join waits
    // until serveOnce has finished its reply, which for Silence and Drip means until the client
    // drops the connection or a limit ends the loop.
    ~RawRequestCapture() {
        ::shutdown(listener_, SHUT_RDWR);  // ends a pending accept
        thread_.join();
        ::close(listener_);
    }
    // The thread holds this, so the object must stay where it was built.
    RawRequestCapture(const RawRequestCapture&) = delete;
    RawRequestCapture& operator=(const RawRequestCapture&) = delete;

    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }
    // May be called once per object, because a promise hands out a single future. The text is
    // empty if no client connected.
    std::future<std::string> head() { return head_.get_future(); }

private:
    // Runs on the thread: takes one connection, reads up to the blank line, publishes the text,
    // then acts out the chosen reply.
    void serveOnce() {
        int connection = ::accept(listener_, nullptr, nullptr);
        // A client that never finishes its head must not hold the test up for ever.
        timeval limit{20, 0};
        if (connection >= 0) ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string raw;
        char buffer[4096];
        ssize_t got;
        // The head may arrive in pieces, so the search covers all text so far and finds a blank
        // line split between two reads. A closed connection (0) or an expired limit (-1) also ends
        // the loop, leaving a partial head.
        while (connection >= 0 && raw.find("\r\n\r\n") == std::string::npos &&
               (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0) {
            // Bytes that came along after the blank line are kept too, which lets a test see a
            // body that should not be there.
            raw.append(buffer, static_cast<std::size_t>(got));
        }
        // Set on every path, even after a failed accept, so that a waiting test wakes up; it is
        // set before the reply, so the head is ready once a client has its answer.
        head_.set_value(raw);
        if (connection < 0) return;
        // HangUp matches none of these branches and goes straight to the close.
        if (reply_ == Reply::NoContent) {
            constexpr std::string_view reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
            ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        } else if (reply_ == Reply::Silence) {
            // Blocks until the client closes its end; the receive limit set above also applies
            // here, so the wait is bounded.
            while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
            }
        } else if (reply_ == Reply::Drip) {
            // At one byte per half second the promised 1000 bytes would take 500 seconds, far
            // beyond kPatience, so the answer can end only by the client giving up.
            constexpr std::string_view head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
            bool open = ::send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            for (int i = 0; open && i < 1000; ++i) {
                std::this_thread::sleep_for(500ms);
                // Once the client is gone a send fails, and MSG_NOSIGNAL turns that into a return
                // value instead of a SIGPIPE.
                open = ::send(connection, "{", 1, MSG_NOSIGNAL) > 0;
            }
        }
        ::close(connection);
    }

    Reply reply_;
    int port_ = 0;  // before the listener, which sets it
    int listener_;
    std::promise<std::string> head_;
    std::thread thread_;
};

// A listener whose accept queue is full, so that a further connection attempt is never
// answered: the kernel drops its SYN, and the client sees a connect timeout.
class FullBacklog {
public:
    // Nothing ever calls accept, so completed connections stay in the queue and fill it. Even a
    // backlog of 0 lets some in, hence the probing instead of a fixed count.
    FullBacklog() : listener_(listenOnLoopback(0, port_)) {
        sockaddr_in address = loopbackAnyPort();
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        socklen_t length = sizeof address;
        // Connect until one attempt hangs: from then on the queue takes no one.
        for (int tries = 0; tries < 16; ++tries) {
            int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            clients_.push_back(client);
            // The socket is non-blocking, so connect normally returns at once with the attempt
            // pending; a direct success just means one more place taken.
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0) continue;
            pollfd waiting{client, POLLOUT, 0};
            // Poll returning 0 means that 200 ms passed with neither a connection nor an error, so
            // the SYN went unanswered and the queue is full.
            if (::poll(&waiting, 1, 200) == 0) return;
        }
        throw std::runtime_error("the accept queue never filled");
    }
    ~FullBacklog() {
        for (int client : clients_) ::close(client);
        ::close(listener_);
    }
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int port_ = 0;  // before the listener, which sets it
    int listener_;
    // Kept open for the object's lifetime, so the connections go on holding their places in the
    // queue.
    std::vector<int> clients_;
};

// An address on 127.0.0.1 where nothing listens.
std::string refusingUrl() { return "http://127.0.0.1:" + std::to_string(kest::testing::closedLoopbackPort()) + "/"; }

// The two trailing empty values are the body and its content type.
HttpRequest get(std::string url, HeaderList headers = {}) { return {"GET", std::move(url), std::move(headers), {}, {}}; }

// Each test gets a fresh server and client, so recorded requests and the one-time promises do not
// carry over.
class CurlHttpTest : public ::testing::Test {
protected:
    // The server writes answers to connections the client has dropped.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // The patterns match every path, so answer alone decides the reply; they are registered before
    // the server starts taking requests.
    void SetUp() override {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
        server_.routes().Get(".*", handler);
        server_.routes().Post(".*", handler);
        server_.start();
    }

    // A handler held in "/slow" is let go first, since stopping the server would otherwise have to
    // wait for it.
    void TearDown() override {
        releaseSlow();
        http_.reset();  // closes kept-alive connections, which the server would wait out
        server_.stop();
    }

    std::string url(const std::string& target) const { return server_.address(target); }

    HttpResponse fetch(HttpRequest request, CurlHttp& http) { return answerOf(http, std::move(request), kPatience); }
    HttpResponse fetch(HttpRequest request) { return fetch(std::move(request), *http_); }

    // Returns a copy taken under the lock, because handlers append from the server's threads. With
    // no request so far it is an empty Seen.
    Seen lastSeen() {
        std::lock_guard lock(mutex_);
        if (seen_.empty()) return {};
        return seen_.back();
    }

    // "/slow" answers only once the test ends or lets it.
    std::future<void> slowEntered() { return slowEntered_.get_future(); }
    void releaseSlow() {
        // A test and TearDown may both get here, and setting a promise twice throws.
        std::call_once(releaseOnce_, [this] { release_.set_value(); });
    }

    // Held by pointer so that TearDown can destroy the client while the server still runs.
    std::unique_ptr<CurlHttp> http_ = std::make_unique<CurlHttp>();

private:
    // Records before replying, so a test that has its response also finds the request in lastSeen.
    // The lock is dropped before the reply is chosen; otherwise a held "/slow" would block every
    // other request and lastSeen.
    void answer(const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            Seen seen{req.method, req.target, req.body, {}};
            for (const auto& [name, value] : req.headers) {
                // httplib files the peer's addresses among the headers.
                if (!name.starts_with("REMOTE_") && !name.starts_with("LOCAL_")) seen.headers.emplace_back(name, value);
            }
            seen_.push_back(std::move(seen));
        }
        const std::string& path = req.path;
        if (path.starts_with("/status/")) {
            // Skips the eight characters of "/status/", so "/status/404" gives 404.
            res.status = std::stoi(path.substr(8));
            res.set_content(R"({"retCode":1,"response":"failed","data":{}})", "application/json");
        } else if (path == "/cookies") {
            res.set_header("Set-Cookie", "laravel_session=abc123; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/; httponly");
            res.set_header("Set-Cookie", "XSRF-TOKEN=t0k; path=/");
            res.set_content("{}", "application/json");
        } else if (path == "/redirect") {
            res.set_header("X-Step", "first");
            res.set_header("Set-Cookie", "from=redirect");
            res.set_redirect("/final", 302);
        } else if (path == "/final") {
            res.set_header("X-Step", "final");
            res.set_content("final", "text/plain");
        } else if (path.starts_with("/bytes/")) {
            res.set_content(std::string(std::stoul(path.substr(7)), 'x'), "application/octet-stream");
        } else if (path.starts_with("/inflating/")) {
            // Deflated zeros: a few kilobytes on the wire, the given size once inflated.
            std::string zeros(std::stoul(path.substr(11)), '\0');
            // compressBound is zlib's worst case for this input size, so compress2 has enough
            // room; it then stores the real length in packedSize, and the buffer is cut to that.
            std::string packed(compressBound(zeros.size()), '\0');
            uLongf packedSize = packed.size();
            compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()),
                      zeros.size(), Z_BEST_COMPRESSION);
            packed.resize(packedSize);
            // In HTTP, "deflate" names the zlib format, which is what compress2 writes.
            res.set_header("Content-Encoding", "deflate");
            res.set_content(packed, "application/json");
        } else if (path == "/slow") {
            // A promise can be set once, so a test may have only one request reach "/slow".
            slowEntered_.set_value();
            released_.wait_for(kPatience);
            res.set_content("late", "text/plain");
        } else {
            // Every path not named above, "/echo" among them, gets status 200 with a body that is
            // not JSON.
            res.set_content("<html>not json</html>", "text/html");
        }
    }

    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::promise<void> slowEntered_;
    std::promise<void> release_;
    std::once_flag releaseOnce_;
    // Taken from release_, which must therefore be declared earlier. Waiting on a shared future is
    // bounded in the handler, so a test that never releases it cannot hang the server for good.
    std::shared_future<void> released_ = release_.get_future().share();
    kest::testing::LoopbackServer server_;  // last: it stops before what its handlers use goes
};

TEST_F(CurlHttpTest, FormPostArrivesExactlyAsGiven) {
    // The lower-case hex, "%20" rather than "+", and the encoded "+" and "=" would each change if
    // the transport decoded and re-encoded the form.
    const std::string form = "fb_id=10&name=a%20b&photo=http%3a%2f%2fx%2fp.jpg&sum=1%2b1%3d2&cn=%e9%99%b3";
    auto response = fetch({"POST", url("/echo"), {{"COOKIE", "laravel_session=abc"}}, form, "application/x-www-form-urlencoded"});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.error, "");

    Seen seen = lastSeen();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, form);
    EXPECT_EQ(valuesOf(seen.headers, "COOKIE"), std::vector<std::string>{"laravel_session=abc"});
    EXPECT_EQ(valuesOf(seen.headers, "Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
    EXPECT_EQ(valuesOf(seen.headers, "Content-Length"), std::vector<std::string>{std::to_string(form.size())});
    // A set hides repeats, which the one-element comparisons above cover for the headers the
    // request itself determines.
    std::set<std::string> names;
    for (const auto& header : seen.headers) names.insert(header.first);
    // No chunking, no "Expect: 100-continue", no user agent: only what curl must add itself.
    EXPECT_EQ(names, (std::set<std::string>{"Accept", "Accept-Encoding", "COOKIE", "Content-Length", "Content-Type", "Host"}));
}

TEST_F(CurlHttpTest, GetHasNoBodyAndKeepsAnEmptyHeader) {
    // httplib would hide the empty header, so this test reads the raw text. libcurl takes a custom
    // header with nothing after its colon as an order to leave that header out, so sending an
    // empty one needs its own form.
    RawRequestCapture server;
    auto head = server.head();
    auto response = fetch(get(server.url("/api/app/v1/getActList"), {{"COOKIE", ""}}));
    EXPECT_EQ(response.status, 204);
    ASSERT_EQ(head.wait_for(kPatience), std::future_status::ready);
    std::string raw = head.get();

    EXPECT_TRUE(raw.starts_with("GET /api/app/v1/getActList HTTP/1.1\r\n")) << raw;
    EXPECT_NE(raw.find("\r\nCOOKIE:\r\n"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("Content-Length"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("Transfer-Encoding"), std::string::npos) << raw;
    EXPECT_TRUE(raw.ends_with("\r\n\r\n")) << "no body follows the head: " << raw;
}

TEST_F(CurlHttpTest, ErrorTextFollowsTheStatus) {
    const std::string json = R"({"retCode":1,"response":"failed","data":{}})";
    struct Case {
        std::string target;
        int status;
        std::string error;
        std::string body;
    };
    // The error text is the code plus its reason phrase, with "Unknown" for a code that has none,
    // such as 599. The body is kept beside the error, and a 200 is no error even when its body is
    // not JSON.
    for (const auto& c : std::vector<Case>{
             {"/status/500", 500, "500 Internal Server Error", json},
             {"/status/404", 404, "404 Not Found", json},
             {"/status/599", 599, "599 Unknown", json},
             {"/echo", 200, "", "<html>not json</html>"},
         }) {
        SCOPED_TRACE(c.target);
        auto response = fetch(get(url(c.target)));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
        EXPECT_EQ(response.body, c.body);
    }
}

TEST_F(CurlHttpTest, EachSetCookieLineIsOneHeader) {
    // The comma inside the expires date is why the lines must stay apart: joined with commas, they
    // could not be split reliably.
    auto response = fetch(get(url("/cookies")));
    EXPECT_EQ(valuesOf(response.headers, "Set-Cookie"),
              (std::vector<std::string>{"laravel_session=abc123; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/; httponly",
                                        "XSRF-TOKEN=t0k; path=/"}));
}

TEST_F(CurlHttpTest, RedirectIsFollowedAndOnlyTheFinalHeadersRemain) {
    auto response = fetch({"POST", url("/redirect"), {}, "a=1", "application/x-www-form-urlencoded"});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "final");
    // Both steps send X-Step, so a single "final" proves that the redirect's headers were thrown
    // away; its cookie goes with them.
    EXPECT_EQ(valuesOf(response.headers, "X-Step"), std::vector<std::string>{"final"});
    EXPECT_TRUE(valuesOf(response.headers, "Set-Cookie").empty());
    // A 302 turns a POST into a GET, as browsers do.
    Seen seen = lastSeen();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/final");
}

TEST_F(CurlHttpTest, AddressIsSentAsIs) {
    // By default libcurl resolves "." and ".." segments before sending. The second address also
    // checks that "%2F" stays encoded and that the hex digits keep their case.
    for (const std::string target : {"//api/app/v1/survey", "/a/./b/../c%2Fd?x=1%2b1&y=%e9%99%b3"}) {
        SCOPED_TRACE(target);
        fetch(get(url(target)));
        EXPECT_EQ(lastSeen().target, target);
    }
}

TEST_F(CurlHttpTest, RefusedConnectionGivesTheTransportError) {
    auto response = fetch(get(refusingUrl()));
    // Status 0 marks that no HTTP answer came at all, which sets this apart from an error status
    // sent by a server.
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error.find("Couldn't connect to server"), std::string::npos) << response.error;
}

TEST_F(CurlHttpTest, OnlyAFailureBeforeAnyByteWentOutSaysNothingWasSent) {
    // One-second limits, so that a connect timeout and a stalled answer both end as timeouts.
    CurlHttp quick(CurlHttp::Options{.connectTimeout = 1s, .stallTimeout = 1s});
    FullBacklog unanswered;
    // Each of these servers takes a single connection, so each serves just one case of the table.
    RawRequestCapture hangingUp(RawRequestCapture::Reply::HangUp);
    RawRequestCapture silent(RawRequestCapture::Reply::Silence);
    struct Case {
        std::string what;
        HttpRequest request;
        // True only where the request cannot have reached a server, and so could be sent again
        // without the risk of its being carried out twice.
        bool nothingSent;
    };
    // The ".invalid" domain is reserved and never resolves. PUT is refused by the transport before
    // it connects, although "/echo" itself is reachable. After a hang-up or a stall the server may
    // have acted on the request, so nothingSent must be false.
    for (const auto& c : std::vector<Case>{
             {"connection refused", get(refusingUrl()), true},
             {"name not found", get("http://name.invalid/"), true},
             {"connect timeout", get(unanswered.url()), true},
             {"unsupported method", {"PUT", url("/echo"), {}, {}, {}}, true},
             {"hung up after the request", {"POST", hangingUp.url("/endMsn"), {}, "a=1", "text/plain"}, false},
             {"stalled after the request", get(silent.url("/getBalance")), false},
             {"answered 500", get(url("/status/500")), false},
             {"answered 200", get(url("/echo")), false},
         }) {
        SCOPED_TRACE(c.what);
        auto response = fetch(c.request, quick);
        EXPECT_EQ(response.nothingSent, c.nothingSent) << response.error;
        EXPECT_EQ(response.error.empty(), c.what == "answered 200") << response.error;
    }
}

TEST_F(CurlHttpTest, AnswersAreBoundedAfterDecompressionByTheirKind) {
    // The bounds are 65536 and 262144 bytes. So 60000 passes and 70000 fails as a record, while
    // 200000 passes and 300000 fails as a picture.
    CurlHttp bounded(CurlHttp::Options{.maxRecordBytes = 64 << 10, .maxPictureBytes = 256 << 10});
    auto picture = [](std::string url) {
        // Requests made by get alone keep the default kind, which the cases below expect to fall
        // under the record bound.
        HttpRequest request = get(std::move(url));
        request.answerKind = kest::platform::AnswerKind::Picture;
        return request;
    };
    struct Case {
        std::string what;
        HttpRequest request;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"record within its bound", get(url("/bytes/60000")), ""},
             {"record past its bound", get(url("/bytes/70000")), "answer too large: more than 65536 bytes"},
             {"small on the wire, past the bound inflated", get(url("/inflating/10000000")),
              "answer too large: more than 65536 bytes"},
             {"picture past a record's bound", picture(url("/bytes/200000")), ""},
             {"picture past its own bound", picture(url("/bytes/300000")), "answer too large: more than 262144 bytes"},
         }) {
        SCOPED_TRACE(c.what);
        auto response = fetch(c.request, bounded);
        EXPECT_EQ(response.error, c.error);
        EXPECT_FALSE(response.nothingSent);
        // An answer past its bound leaves no partial body behind, only the error.
        EXPECT_EQ(response.body.empty(), !c.error.empty());
    }
}

TEST_F(CurlHttpTest, DrippingAnswerFailsLikeAStall) {
    // The server sends a byte every half second, so a limit that each byte restarted would never
    // run out at 1 s. The slow trickle has to count as a stall.
    CurlHttp quick(CurlHttp::Options{.connectTimeout = 1s, .stallTimeout = 1s});
    RawRequestCapture dripping(RawRequestCapture::Reply::Drip);
    auto response = fetch(get(dripping.url("/api/app/v1/getActList")), quick);
    EXPECT_NE(response.error.find("Timeout was reached"), std::string::npos) << response.error;
    EXPECT_FALSE(response.nothingSent);
}

TEST_F(CurlHttpTest, CancelledRequestNeverCompletes) {
    // Atomic because the completion callbacks may run on the client's worker thread while the test
    // reads the count.
    std::atomic<int> calls = 0;
    auto entered = slowEntered();
    auto running = http_->send(get(url("/slow")), [&](HttpResponse) { ++calls; });
    // Waiting for the handler makes sure that the first cancel hits a request already in transfer,
    // not one still queued.
    ASSERT_EQ(entered.wait_for(kPatience), std::future_status::ready);
    http_->cancel(running);
    // Cancelled at once, most of these never leave the queue.
    for (int i = 0; i < 20; ++i) http_->cancel(http_->send(get(url("/echo")), [&](HttpResponse) { ++calls; }));
    // Lets the held answer go only after the cancel, so it could not have completed beforehand.
    releaseSlow();

    // Answers arrive in the worker's order; once a later one is in, the cancelled ones had their chance.
    EXPECT_EQ(fetch(get(url("/echo"))).status, 200);
    EXPECT_EQ(calls, 0);
}

TEST_F(CurlHttpTest, DestroyingDropsPendingRequests) {
    std::atomic<int> calls = 0;
    auto entered = slowEntered();
    {
        // A client of its own, so that the end of this block destroys it while "/slow" is still
        // held.
        CurlHttp http;
        http.send(get(url("/slow")), [&](HttpResponse) { ++calls; });
        ASSERT_EQ(entered.wait_for(kPatience), std::future_status::ready);
    }
    // Checked after the destructor has returned: it must drop the running request without calling
    // back, since callbacks may refer to locals that are about to go.
    EXPECT_EQ(calls, 0);
}

}  // namespace
