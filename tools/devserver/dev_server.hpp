#pragma once
// kest-devserver as an object: load the demo data, open the store, bind, serve
// until stopped. Tests run it in-process on a free port.
#include "options.hpp"

#include <memory>
#include <string>

namespace kest::devserver {

class DevServer {
public:
    // Throws std::runtime_error when the demo data or the database cannot be read.
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds the listening socket and returns the port (the chosen one for port 0).
    // Throws std::runtime_error when the address cannot be bound.
    int bind();
    // Serves until stop(); call after bind(), on a thread of its own if need be.
    void run();
    // Safe from any thread, before, during or after run().
    void stop();

    // The address answers refer to, e.g. "http://127.0.0.1:8080" (no trailing "/").
    std::string baseAddress() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kest::devserver
