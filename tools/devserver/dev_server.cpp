#include "dev_server.hpp"

#include "connection_pool.hpp"
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace kest::devserver {
namespace {

// Paths are logged, queries never (they may hold tokens); control characters are
// masked so a request cannot forge log lines.
std::string requestLogLine(const httplib::Request& req, const httplib::Response& res) {
    std::string path = req.path;
    for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return req.method + " " + path + " " + std::to_string(res.status);
}

constexpr std::chrono::seconds kReadTimeout{5};
constexpr std::size_t kMaxConnections = 256;

std::string hostForUrl(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace

struct DevServer::Impl {
    explicit Impl(Options opts)
        : options(std::move(opts)),
          demo(DemoData::load(options.dataDir, options.demoFaults ? DemoData::Faults::Planted : DemoData::Faults::None)),
          store(options.dbFile.string()),
          graph(std::chrono::duration<double>(options.deviceConfirmSeconds)),
          chain(options.payoutKeyFile),
          context{options, demo, store, graph, chain, photos, lostAnswers, {}} {
        if (!options.log) options.log = [](const std::string& line) { std::cerr << line << std::endl; };
        configure();
    }

    void configure() {
        server.set_payload_max_length(1 << 20);
        server.set_keep_alive_timeout(2);
        // A client that stops sending mid-request loses its connection after this long.
        server.set_read_timeout(kReadTimeout);
        server.set_write_timeout(kReadTimeout);
        server.new_task_queue = [] { return new ConnectionPool(kMaxConnections); };
        // Remembered so that bind() can widen httplib's short accept queue to match the pool.
        server.set_socket_options([this](socket_t socket) {
            httplib::default_socket_options(socket);
            listener = socket;
        });
        // Headers and body go out in separate writes; without this each answer waits for a delayed ACK.
        server.set_tcp_nodelay(true);
        server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            options.log(requestLogLine(req, res));
        });
        server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            auto internalError = [&](const std::string& what) {
                options.log("internal error on " + req.path + ": " + what);
                sendEnvelope(res, 500, 500, "伺服器內部錯誤");
            };
            try {
                std::rethrow_exception(ep);
            } catch (const HttpError& error) {
                sendEnvelope(res, error.status, error.status, error.what());
            } catch (const std::exception& error) {
                internalError(error.what());
            } catch (...) {
                internalError("unknown exception");
            }
        });
        // Failures that no handler answered (unknown path, wrong method, oversized body) still get an envelope.
        server.set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                sendEnvelope(res, res.status, res.status, res.status == 404 ? "找不到此路徑" : "無法處理此請求");
                return httplib::Server::HandlerResponse::Handled;
            }));
        addAccountRoutes(server, context);
        addActivityRoutes(server, context);
        addMemberRoutes(server, context);
        addMissionRoutes(server, context);
        addFileRoutes(server, context);
        addTagServerRoutes(server, context);
        addGraphRoutes(server, context);
        addDemoRoutes(server, context);
        // A lost answer: the request was handled, then the connection breaks off after the
        // headers, before any byte of the body.
        server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            const auto api = req.path.find("api/app/v1/");
            if (api == std::string::npos || !lostAnswers.take(req.path.substr(api + 11))) return;
            options.log("demo: the answer to " + req.path + " is lost on purpose");
            const std::string type = res.get_header_value("Content-Type");
            const std::size_t length = res.body.size() + 1;
            res.body.clear();
            res.set_content_provider(length, type.empty() ? "text/plain" : type,
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        });
    }

    Options options;
    DemoData demo;
    Store store;
    GraphDevices graph;
    ChainPayer chain;
    GraphPhotos photos;
    LostAnswers lostAnswers;
    ServerContext context;
    httplib::Server server;
    socket_t listener = -1;
    int port = 0;
    std::atomic<bool> runEntered{false};
    std::atomic<bool> runFinished{false};
    std::atomic<bool> stopRequested{false};
};

DevServer::DevServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DevServer::~DevServer() { stop(); }

int DevServer::bind() {
    const Options& options = impl_->options;
    auto& server = impl_->server;
    if (options.port == 0) {
        impl_->port = server.bind_to_any_port(options.host);
        if (impl_->port < 0) throw std::runtime_error("cannot bind " + options.host + " to a free port");
    } else {
        if (!server.bind_to_port(options.host, options.port))
            throw std::runtime_error("cannot bind " + options.host + ":" + std::to_string(options.port));
        impl_->port = options.port;
    }
    // A burst of clients would otherwise find the queue full and wait for SYN retries.
    if (impl_->listener >= 0) ::listen(impl_->listener, static_cast<int>(kMaxConnections));
    impl_->context.base = options.publicBase.empty()
                              ? "http://" + hostForUrl(options.host) + ":" + std::to_string(impl_->port)
                              : options.publicBase;
    if (!options.portFile.empty()) {
        // Written aside and renamed, so a script polling for the file never reads half of it.
        auto partial = options.portFile;
        partial += ".partial";
        std::ofstream(partial) << impl_->port << '\n';
        std::filesystem::rename(partial, options.portFile);
    }
    return impl_->port;
}

void DevServer::run() {
    impl_->runEntered = true;
    if (!impl_->stopRequested) impl_->server.listen_after_bind();
    impl_->runFinished = true;
}

void DevServer::stop() {
    impl_->stopRequested = true;
    if (!impl_->runEntered) return;
    // httplib ignores stop() until its accept loop runs, so wait for either end of that race.
    while (!impl_->runFinished && !impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->server.stop();
}

std::string DevServer::baseAddress() const { return impl_->context.base; }

}  // namespace kest::devserver
