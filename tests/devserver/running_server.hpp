#pragma once
// Runs kest-devserver in-process on a free loopback port for one test.
#include "dev_server.hpp"
#include "net/wire.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kest::devserver::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class RunningServer {
public:
    // `options` host, port and log are replaced; the default dbFile becomes a fresh one.
    explicit RunningServer(Options options = {});
    ~RunningServer();

    httplib::Client client() const;
    const std::string& base() const { return base_; }
    const std::filesystem::path& dbFile() const { return options_.dbFile; }
    std::vector<std::string> logLines() const;

    // Signs in as `fbId` and returns the cookie as the client stores it: "laravel_session=<value>".
    std::string login(const std::string& fbId = "42") const;

private:
    TempDir dir_;
    Options options_;
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
    std::unique_ptr<DevServer> server_;
    std::string base_;
    std::thread thread_;
};

// The client's only own header: COOKIE with the stored cookie.
httplib::Headers withCookie(const std::string& cookie);

// The client's own form encoding.
using net::formEncode;

nlohmann::json jsonBody(const httplib::Result& result);

// An envelope of a refusal: non-zero retCode and a message.
bool isRefusalEnvelope(const nlohmann::json& body);

}  // namespace kest::devserver::testing
