/*
 * Signs a user in to Facebook with a device code and sends Graph requests with the token this
 * yields. A login goes through startLogin, onDeviceCode and rounds of pollLater, poll and
 * onPollAnswer until finish hands over the result. Each login has an id, and a step whose id is no
 * longer current stops, so late answers cannot touch a newer login. The shared state sits in Core
 * behind one mutex, released before a caller's callback runs. Queries and photo uploads go through
 * authorised, which adds the user's token.
 */
#include "backends/facebook/graph_facebook.hpp"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "backends/facebook/delayed_calls.hpp"
#include "backends/facebook/graph_wire.hpp"
#include "engine/log.hpp"
#include "net/wire.hpp"

namespace kest::backends {

using platform::FacebookCallback;
using platform::FacebookResult;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

FacebookResult failed(std::string error) { return {std::move(error), false, {}}; }
FacebookResult cancelled() { return {{}, true, {}}; }

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

HttpRequest formPost(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = net::formEncode(fields);
    request.contentType = "application/x-www-form-urlencoded";
    return request;
}

// A multipart/form-data body: text fields, then the photo as the file part "source".
HttpRequest photoPost(std::string url, const std::string& imageBytes,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
    // The boundary must not occur in the photo or in a field's value, or the receiver would cut
    // the part there. Each hit adds an "x", as in "kest-photo-5c1e0b8fx", and the loop ends
    // because the data is finite.
    std::string boundary = "kest-photo-5c1e0b8f";
    auto inAnyPart = [&] {
        if (imageBytes.find(boundary) != std::string::npos) return true;
        for (const auto& [name, value] : fields)
            if (value.find(boundary) != std::string::npos) return true;
        return false;
    };
    while (inAnyPart()) boundary += "x";
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.contentType = "multipart/form-data; boundary=" + boundary;
    for (const auto& [name, value] : fields)
        request.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    request.body += "--" + boundary +
                    "\r\nContent-Disposition: form-data; name=\"source\"; filename=\"photo.jpg\"\r\n"
                    "Content-Type: application/octet-stream\r\n\r\n" +
                    imageBytes + "\r\n--" + boundary + "--\r\n";
    return request;
}

// The local path of a "file://" address (percent escapes undone), or nullopt for any other.
std::optional<std::string> localPath(const std::string& address) {
    constexpr std::string_view scheme = "file://";
    if (!address.starts_with(scheme)) return std::nullopt;
    std::string path;
    for (std::size_t i = scheme.size(); i < address.size(); ++i) {
        if (address[i] == '%' && i + 2 < address.size() && std::isxdigit((unsigned char)address[i + 1]) &&
            std::isxdigit((unsigned char)address[i + 2])) {
            path += char(std::stoi(address.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += address[i];
        }
    }
    return path;
}

// Facebook takes photos of up to 10 MB; a bigger file is refused before it is read whole.
constexpr std::uintmax_t kPhotoLimit = 10u << 20;

struct Photo {
    std::string bytes;
    std::string error;  // non-empty when the photo cannot be shared
};

Photo readPhoto(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return {{}, "cannot read the photo: " + ec.message()};
    // The limit is 10,485,760 bytes, and a file of exactly that size still passes.
    if (size > kPhotoLimit) return {{}, "the photo is larger than 10 MB"};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {{}, "cannot read the photo"};
    return {std::move(bytes), {}};
}

}  // namespace

// What HTTP answers and timer calls work on. They hold it by weak_ptr and lock that for one step,
// so a pending request does not keep it alive, yet it cannot vanish in mid-step.
struct GraphFacebook::Core : std::enable_shared_from_this<Core> {
    using Clock = std::chrono::steady_clock;

    // One device login under way.
    struct Login {
        std::uint64_t id = 0;
        std::string scope;
        FacebookCallback done;
        std::string deviceCode;
        Clock::time_point expiry;
        std::chrono::seconds interval{0};
    };

    platform::Http& http;
    const Options options;
    platform::Prefs& prefs;
    const FrameLoop frameLoop;
    DelayedCalls& timer;

    // Guards the fields from closed to lastLoginId. It is not recursive, so neither a caller's
    // callback nor a method that locks by itself may be called while it is held.
    mutable std::mutex mutex;
    bool closed = false;
    bool initialized = false;
    std::string token;
    std::function<void(const std::string&, const std::string&)> prompt;
    std::optional<Login> login;
    std::uint64_t lastLoginId = 0;

    Core(platform::Http& h, Options o, platform::Prefs& p, FrameLoop f, DelayedCalls& t)
        : http(h), options(std::move(o)), prefs(p), frameLoop(std::move(f)), timer(t), token(p.get(tokenKey)) {}

    std::string appToken() const {
        // With app id "12" and client token "ab" this is "12|ab"; without a client token it is
        // "12|12".
        return options.appId + "|" + (options.clientToken.empty() ? options.appId : options.clientToken);
    }
    std::string bearer() const {
        std::lock_guard lock(mutex);
        return token;
    }

    // Sends `request`; `then` runs with the answer unless this layer has been closed meanwhile.
    void send(HttpRequest request, std::function<void(Core&, HttpResponse)> then) {
        // isOpen lets go of the mutex before `then` runs, so `then` can lock it again. After
        // closing, the answer is dropped and the caller hears nothing.
        std::weak_ptr<Core> weak = shared_from_this();
        http.send(std::move(request), [weak, then = std::move(then)](HttpResponse answer) {
            auto core = weak.lock();
            if (core && core->isOpen()) then(*core, std::move(answer));
        });
    }
    bool isOpen() const {
        std::lock_guard lock(mutex);
        return !closed;
    }

    void storeToken(std::string value) {
        {
            std::lock_guard lock(mutex);
            // The copy in memory changes first, so isLoggedIn and new queries follow at once,
            // while the store waits for the frame loop.
            token = value;
        }
        // Captures the store and the value but not Core, so the write does not depend on this
        // layer still being there.
        frameLoop([&store = prefs, value = std::move(value)] { store.set(tokenKey, value); });
    }

    // ---- device login
    void startLogin(std::string scope, FacebookCallback done) {
        FacebookCallback replaced;
        std::uint64_t id;
        {
            std::lock_guard lock(mutex);
            // The old callback is taken out under the lock but called after it, since it may call
            // back into this layer.
            if (login) replaced = std::move(login->done);
            // From here on the old login is stale: if login 1 is polling when login 2 starts, the
            // next step of login 1 sees id 2 and returns.
            id = ++lastLoginId;
            login = Login{id, scope, std::move(done)};
        }
        if (replaced) replaced(cancelled());
        logLine("facebook: device login started");
        send(formPost(options.graphUrl + "v2.0/device/login", {{"access_token", appToken()}, {"scope", scope}}),
             [id](Core& core, HttpResponse answer) { core.onDeviceCode(id, answer); });
    }

    void onDeviceCode(std::uint64_t id, const HttpResponse& answer) {
        auto device = graph::readDeviceCode(answer);
        if (auto* error = std::get_if<std::string>(&device)) {
            finish(id, failed(*error));
            return;
        }
        auto& codes = std::get<graph::DeviceCode>(device);
        std::function<void(const std::string&, const std::string&)> show;
        {
            std::lock_guard lock(mutex);
            // The login may have been replaced while the request was under way; its codes must
            // then be neither shown nor polled.
            if (!login || login->id != id) return;
            login->deviceCode = codes.code;
            login->expiry = Clock::now() + codes.expiresIn;
            login->interval = codes.interval;
            show = prompt;
        }
        logLine("facebook: waiting for the user to confirm the code");
        if (show) show(codes.verificationUri, codes.userCode);
        pollLater(id, codes.interval);
    }

    void pollLater(std::uint64_t id, std::chrono::seconds interval) {
        // The lock has to cover timer.after as well: the destructor sets closed under this mutex
        // before the timer is destroyed, so the timer is either still there or not touched.
        std::lock_guard lock(mutex);
        if (closed) return;  // the timer goes with the layer
        std::weak_ptr<Core> weak = shared_from_this();
        timer.after(interval, [weak, id] {
            if (auto core = weak.lock(); core && core->isOpen()) core->poll(id);
        });
    }

    // One round of polling. Only a Pending answer plans the next one, so a login has at most one
    // timer call or status request outstanding.
    void poll(std::uint64_t id) {
        std::string deviceCode;
        bool expired;
        {
            std::lock_guard lock(mutex);
            if (!login || login->id != id) return;
            deviceCode = login->deviceCode;
            // Checked here too, so polling ends even if Facebook keeps answering Pending. With a
            // lifetime of 420 seconds and an interval of 5, at most 83 requests go out before this
            // ends the login as cancelled.
            expired = Clock::now() >= login->expiry;
        }
        if (expired) {
            logLine("facebook: the device code expired");
            finish(id, cancelled());
            return;
        }
        send(formPost(options.graphUrl + "v2.0/device/login_status",
                      {{"access_token", appToken()}, {"code", deviceCode}}),
             [id](Core& core, HttpResponse answer) { core.onPollAnswer(id, answer); });
    }

    void onPollAnswer(std::uint64_t id, const HttpResponse& answer) {
        using State = graph::PollAnswer::State;
        auto poll = graph::readPollAnswer(answer);
        switch (poll.state) {
        case State::Pending: {
            std::chrono::seconds interval{0};
            {
                std::lock_guard lock(mutex);
                if (!login || login->id != id) return;
                interval = login->interval;
            }
            pollLater(id, interval);
            return;
        }
        case State::Granted: {
            std::string scope;
            {
                std::lock_guard lock(mutex);
                // A login already replaced must not store its token. The scope is copied now
                // because finish clears login.
                if (!login || login->id != id) return;
                scope = login->scope;
            }
            // Stored before finish, so isLoggedIn is already true when the caller's callback runs.
            storeToken(std::move(poll.accessToken));
            logLine("facebook: signed in");
            // The token stays in this layer; the caller learns only what was granted.
            finish(id, {{}, false, nlohmann::json{{"granted_permissions", scope}}.dump()});
            return;
        }
        case State::Expired:
            logLine("facebook: the device code expired");
            finish(id, cancelled());
            return;
        case State::Failed:
            logLine("facebook: device login failed: " + poll.error);
            finish(id, failed(poll.error));
            return;
        }
    }

    // Ends login `id`. The callback is taken and login cleared in one locked step, so done runs at
    // most once; a second finish with the same id finds nothing.
    void finish(std::uint64_t id, FacebookResult result) {
        FacebookCallback done;
        {
            std::lock_guard lock(mutex);
            if (!login || login->id != id) return;
            done = std::move(login->done);
            login.reset();
        }
        if (done) done(std::move(result));
    }

    // ---- queries with the user's token
    using AnswerReader = FacebookResult (*)(const HttpResponse&);
    static FacebookResult plainAnswer(const HttpResponse& answer) {
        if (!answer.error.empty()) return failed(graph::errorText(answer));
        return FacebookResult{{}, false, answer.body};
    }

    // Adds the user's token to `request` and turns the answer into a result with `read`. Without a
    // token nothing is sent, and done runs at once on the calling thread.
    void authorised(HttpRequest request, FacebookCallback done, AnswerReader read = plainAnswer) {
        std::string userToken = bearer();
        if (userToken.empty()) {
            if (done) done(failed("not signed in to Facebook"));
            return;
        }
        request.headers.emplace_back("Authorization", "Bearer " + userToken);
        send(std::move(request), [done = std::move(done), read](Core&, HttpResponse answer) {
            if (done) done(read(answer));
        });
    }
};

GraphFacebook::GraphFacebook(platform::Http& http, Options options, platform::Prefs& prefs, FrameLoop frameLoop)
    : timer_(std::make_unique<DelayedCalls>()) {
    // Assigned here and not in the initialiser list, where core_ would come before timer_ and
    // there would be no timer to refer to yet.
    core_ = std::make_shared<Core>(http, std::move(options), prefs, std::move(frameLoop), *timer_);
}

// The guard ends with this body, so the mutex is free again before timer_ and then core_ are
// destroyed.
GraphFacebook::~GraphFacebook() {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
}

bool GraphFacebook::isInitialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

bool GraphFacebook::isLoggedIn() const { return !core_->bearer().empty(); }

void GraphFacebook::init(std::function<void()> onInitComplete, std::function<void(bool)>) {
    {
        std::lock_guard lock(core_->mutex);
        core_->initialized = true;
    }
    if (onInitComplete) onInitComplete();
}

void GraphFacebook::logInWithReadPermissions(const std::vector<std::string>& permissions, FacebookCallback done) {
    core_->startLogin(joined(permissions), std::move(done));
}

void GraphFacebook::graphGet(const std::string& query, FacebookCallback done) {
    HttpRequest request;
    // graphUrl ends with a slash, so one at the start of the query is dropped: "/me" and "me" give
    // the same address.
    request.url = core_->options.graphUrl + (query.starts_with('/') ? query.substr(1) : query);
    core_->authorised(std::move(request), std::move(done));
}

void GraphFacebook::logOut() {
    core_->storeToken({});
    logLine("facebook: signed out");
}

void GraphFacebook::setShareDialogMode(platform::ShareDialogMode) {
    // Every share here goes through the Graph API directly; there is no dialog to choose.
}

void GraphFacebook::feedShare(const platform::FeedShare& share, FacebookCallback done) {
    // A file address means nothing to a web feed: the photo's bytes go up to the photos edge
    // of the target (the user's own by default) with the texts beside them.
    auto path = localPath(share.picture);
    if (!path) {
        if (done) done(failed("only a local photo can be shared: " + share.picture));
        return;
    }
    Photo photo = readPhoto(*path);
    if (!photo.error.empty()) {
        logLine("facebook: the share is not sent: " + photo.error);
        if (done) done(failed(photo.error));
        return;
    }
    // An empty toId gives "me/photos", while "42" gives "42/photos".
    std::string edge = (share.toId.empty() ? std::string("me") : share.toId) + "/photos";
    auto request = photoPost(core_->options.graphUrl + edge, photo.bytes,
                             {{"name", share.linkName}, {"caption", share.linkCaption},
                              {"description", share.linkDescription}});
    core_->authorised(std::move(request), std::move(done), graph::readShareAnswer);
}

void GraphFacebook::setPromptHandler(std::function<void(const std::string&, const std::string&)> onPrompt) {
    // Reaches a login under way too, as long as its codes have not arrived, since onDeviceCode
    // reads the handler only then.
    std::lock_guard lock(core_->mutex);
    core_->prompt = std::move(onPrompt);
}

}  // namespace kest::backends
