#include "backends/curl/curl_http.hpp"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backends/curl/header_lines.hpp"
#include "backends/curl/status_text.hpp"

namespace kest::backends {
namespace {

using platform::HttpRequest;
using platform::HttpResponse;
using platform::RequestId;

// With no transfer running the worker sleeps until woken; this only bounds that sleep.
constexpr int kIdleWaitMs = 10 * 60 * 1000;
constexpr long kMaxRedirects = 10;

void initCurlOnce() {
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) throw std::runtime_error(std::string("http: cannot set up curl: ") + curl_easy_strerror(code));
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request on its way through curl. Owned by the worker once it has left the queue.
struct Transfer {
    RequestId id = 0;
    HttpRequest request;  // curl reads the POST body from here, so it lives as long as the handle
    std::function<void(HttpResponse)> done;
    HttpResponse response;
    std::size_t maxBytes = 0;       // headers and decompressed body together
    std::size_t receivedBytes = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, SlistFree> headerList;
    std::unique_ptr<CURL, EasyCleanup> easy;  // declared last: cleaned up before what it points at
};

// Counts what arrives against the answer's bound; curl hands the body over decompressed, so a
// small compressed answer cannot inflate past it. Returning less than given aborts the transfer.
bool admit(Transfer& t, size_t bytes) {
    if (bytes > t.maxBytes - t.receivedBytes) {
        t.tooLarge = true;
        return false;
    }
    t.receivedBytes += bytes;
    return true;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (!admit(t, size * count)) return 0;
    t.response.body.append(data, size * count);
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (!admit(t, size * count)) return 0;
    addHeaderLine(t.response.headers, std::string_view(data, size * count));
    return size * count;
}

bool append(std::unique_ptr<curl_slist, SlistFree>& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    list.release();
    list.reset(grown);
    return true;
}

// The caller's headers as given, plus what a POST needs. curl drops a "Name:" line (that form
// removes a header), so an empty value is written "Name;", which curl sends as "Name:".
bool buildHeaderList(Transfer& t) {
    const HttpRequest& r = t.request;
    for (const auto& [name, value] : r.headers) {
        if (!append(t.headerList, value.empty() ? name + ";" : name + ": " + value)) return false;
    }
    if (r.method == "POST") {
        // Without a type of the caller's, curl's own form type is removed rather than sent.
        if (!append(t.headerList, "Content-Type:" + (r.contentType.empty() ? "" : " " + r.contentType))) return false;
        // Send the body at once instead of waiting for a "100 Continue".
        if (!append(t.headerList, "Expect:")) return false;
    }
    return true;
}

std::string transportError(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    std::string_view more(detail, std::strlen(detail));
    while (!more.empty() && (more.back() == '\n' || more.back() == '\r')) more.remove_suffix(1);
    if (!more.empty() && more != text) text += ": " + std::string(more);
    return text;
}

// Whether a failed transfer wrote no byte of any request to a socket. The error code alone
// cannot tell: a connect timeout and a stalled answer both end as CURLE_OPERATION_TIMEDOUT.
// curl counts the request bytes it has written (over all redirects), so 0 means the server
// cannot have seen this request.
bool nothingWritten(CURL* easy) {
    long written = -1;
    return curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &written) == CURLE_OK && written == 0;
}

// Returns an error text when the transfer cannot be set up.
std::string configure(Transfer& t, const CurlHttp::Options& options) {
    const HttpRequest& r = t.request;
    if (r.method != "GET" && r.method != "POST") return "unsupported method " + r.method;
    t.maxBytes = r.answerKind == platform::AnswerKind::Picture ? options.maxPictureBytes : options.maxRecordBytes;
    t.easy.reset(curl_easy_init());
    if (!t.easy || !buildHeaderList(t)) return curl_easy_strerror(CURLE_OUT_OF_MEMORY);

    CURL* easy = t.easy.get();
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_ERRORBUFFER, t.errorBuffer);
    set(CURLOPT_URL, r.url.c_str());
    // The caller has escaped the address; keep "//" and dot segments as they are.
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(options.connectTimeout).count()));
    set(CURLOPT_LOW_SPEED_LIMIT, CurlHttp::kStallBytesPerSecond);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallTimeout.count()));
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_HTTPHEADER, t.headerList.get());
    if (r.delivery == platform::Delivery::Once) {
        // curl sends a request again on its own when a kept-alive connection turns out dead,
        // even after the server has read it. A connection of its own, never kept, rules that out.
        set(CURLOPT_FRESH_CONNECT, 1L);
        set(CURLOPT_FORBID_REUSE, 1L);
    }
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    if (r.method == "POST") {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        set(CURLOPT_POSTFIELDS, r.body.data());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    return code == CURLE_OK ? std::string() : curl_easy_strerror(code);
}

}  // namespace

struct CurlHttp::Worker {
    explicit Worker(Options opts) : options(opts), multi(curl_multi_init()) {
        if (!multi) throw std::runtime_error("http: cannot set up curl");
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            deliverable.clear();
            curl_multi_wakeup(multi);
        }
        thread.join();
        for (auto& [id, t] : running) curl_multi_remove_handle(multi, t->easy.get());
        running.clear();
        curl_multi_cleanup(multi);
    }

    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> arriving;
            std::vector<RequestId> dropping;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                arriving.swap(queued);
                dropping.swap(cancelled);
            }
            for (RequestId id : dropping) drop(id);
            for (auto& t : arriving) start(std::move(t));

            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
            }
            curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
        }
    }

    void start(std::unique_ptr<Transfer> t) {
        std::string error = configure(*t, options);
        if (error.empty() && curl_multi_add_handle(multi, t->easy.get()) != CURLM_OK) error = "http: cannot start the transfer";
        if (!error.empty()) {
            t->response.error = std::move(error);
            t->response.nothingSent = true;
            deliver(*t);
            return;
        }
        RequestId id = t->id;
        running.emplace(id, std::move(t));
    }

    void drop(RequestId id) {
        auto found = running.find(id);
        if (found == running.end()) return;
        curl_multi_remove_handle(multi, found->second->easy.get());
        running.erase(found);
    }

    void finish(CURL* easy, CURLcode result) {
        char* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        auto node = running.extract(reinterpret_cast<Transfer*>(owner)->id);
        curl_multi_remove_handle(multi, easy);
        Transfer& t = *node.mapped();
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = static_cast<int>(status);
        if (result == CURLE_OK) {
            t.response.error = errorTextForStatus(t.response.status);
        } else if (t.tooLarge) {
            t.response.error = "answer too large: more than " + std::to_string(t.maxBytes) + " bytes";
            t.response.body = {};
        } else {
            t.response.error = transportError(result, t.errorBuffer);
            t.response.nothingSent = nothingWritten(easy);
        }
        deliver(t);
    }

    // Holding the lock while `done` runs is what makes `cancel` final.
    void deliver(Transfer& t) {
        std::lock_guard lock(mutex);
        if (deliverable.erase(t.id)) t.done(std::move(t.response));
    }

    const Options options;
    CURLM* const multi;

    // Recursive so that `done` may call `send` or `cancel`.
    std::recursive_mutex mutex;
    RequestId lastId = 0;
    std::vector<std::unique_ptr<Transfer>> queued;
    std::vector<RequestId> cancelled;            // running transfers the worker has yet to remove
    std::unordered_set<RequestId> deliverable;   // requests whose `done` may still be called
    bool stopping = false;

    // Worker thread only.
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> running;
    std::thread thread;  // last: starts once everything above is ready
};

CurlHttp::CurlHttp() : CurlHttp(Options{}) {}

CurlHttp::CurlHttp(Options options) {
    initCurlOnce();
    worker_ = std::make_unique<Worker>(options);
}

CurlHttp::~CurlHttp() = default;

RequestId CurlHttp::send(HttpRequest request, std::function<void(HttpResponse)> done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    std::lock_guard lock(worker_->mutex);
    t->id = ++worker_->lastId;
    worker_->deliverable.insert(t->id);
    RequestId id = t->id;
    worker_->queued.push_back(std::move(t));
    curl_multi_wakeup(worker_->multi);
    return id;
}

void CurlHttp::cancel(RequestId id) {
    std::unique_ptr<Transfer> unsent;  // destroyed after the lock is released
    std::lock_guard lock(worker_->mutex);
    if (!worker_->deliverable.erase(id)) return;
    auto& queued = worker_->queued;
    for (auto it = queued.begin(); it != queued.end(); ++it) {
        if ((*it)->id == id) {
            unsent = std::move(*it);
            queued.erase(it);
            return;
        }
    }
    worker_->cancelled.push_back(id);
    curl_multi_wakeup(worker_->multi);
}

}  // namespace kest::backends
