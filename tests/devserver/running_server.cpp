/*
 * Gives each test a real server of its own on a loopback port, reached over HTTP like any other.
 * The constructor completes the options, binds, and only then starts a thread that runs the
 * server; the destructor stops the server and joins that thread. Clients are made from the address
 * learned at binding, and login() turns an fbLogin answer into a cookie for withCookie(). Log
 * lines arrive while the server works and are read by the test, so both sides take the same mutex.
 */
#include "running_server.hpp"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "support/local_chain.hpp"

namespace kest::devserver::testing {

TempDir::TempDir() {
    // The counter separates directories within one process, the random number those of test
    // processes running side by side.
    static std::atomic<int> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("kest-devserver-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

RunningServer::RunningServer(Options options) : options_(std::move(options)) {
    options_.host = "127.0.0.1";
    options_.port = 0;
    // A field equal to its default counts as not set by the test. A test that names its own file
    // keeps it, and can so open the same data with a second server.
    if (options_.dbFile == Options{}.dbFile) options_.dbFile = dir_.path() / "test.db";
    if (options_.chainUrl == Options{}.chainUrl) {
        // Payouts are real: from a payout account of this server's own, so that servers of
        // tests running side by side never share a nonce.
        options_.chainUrl = kest::testing::localChainUrl();
        std::string key = kest::testing::randomKeyHex();
        options_.payoutKeyFile = dir_.path() / "payout.key";
        // The stream is a temporary, so the key is flushed and the file closed at the end of this
        // statement, before the server is created.
        std::ofstream(options_.payoutKeyFile) << key << "\n";
        kest::testing::fundOnChain(options_.chainUrl, kest::testing::addressOfKey(key), "0x56bc75e2d63100000");
    }
    options_.log = [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
    };
    server_ = std::make_unique<DevServer>(options_);
    // Binding comes before the address is read, because port 0 becomes a real port only then.
    server_->bind();
    base_ = server_->baseAddress();
    thread_ = std::thread([this] { server_->run(); });
}

RunningServer::~RunningServer() {
    // Stop must come before join, which waits for run() to return; destroying a thread that is
    // still joinable would end the whole test program.
    server_->stop();
    thread_.join();
}

httplib::Client RunningServer::client() const {
    httplib::Client client(base_);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    return client;
}

std::vector<std::string> RunningServer::logLines() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::string RunningServer::login(const std::string& fbId) const {
    auto result = client().Post("/api/app/v1/fbLogin",
                                formEncode({{"fb_id", fbId}, {"os_id", "test"}, {"name", "測試者"},
                                            {"email", "t@example.com"}, {"photo", base_ + "/pictures/avatar.png"}}),
                                "application/x-www-form-urlencoded");
    if (!result || result->status != 200) throw std::runtime_error("fbLogin failed");
    std::string setCookie = result->get_header_value("Set-Cookie");
    // Keeps what stands before the first semicolon: "laravel_session=abc; path=/" becomes
    // "laravel_session=abc".
    return setCookie.substr(0, setCookie.find(';'));
}

httplib::Headers withCookie(const std::string& cookie) { return {{"COOKIE", cookie}}; }

nlohmann::json jsonBody(const httplib::Result& result) {
    // No answer gives null, and text that is not JSON gives a discarded value instead of an
    // exception. Neither is an object, so isRefusalEnvelope() is false for both.
    if (!result) return nullptr;
    return nlohmann::json::parse(result->body, nullptr, false);
}

bool isRefusalEnvelope(const nlohmann::json& body) {
    return body.is_object() && body.value("retCode", 0) != 0 && !body.value("response", "").empty();
}

}  // namespace kest::devserver::testing
