// kest-devserver: demo activity server for the kest client (demos and tests only).
#include "dev_server.hpp"
#include "options.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    using namespace kest::devserver;
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine commandLine;
    try {
        commandLine = parseCommandLine(arguments);
    } catch (const std::exception& error) {
        std::cerr << "kest-devserver: " << error.what() << "\n\n" << helpText();
        return 2;
    }
    if (commandLine.helpRequested) {
        std::cout << helpText();
        return 0;
    }

    // Signals are taken by one waiting thread instead of a handler, so stopping
    // the server runs as ordinary code. Threads started later inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        DevServer server(commandLine.options);
        int port = server.bind();
        std::atomic<bool> serving{true};
        std::thread signalWaiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            if (serving.exchange(false)) std::cerr << "kest-devserver: stopping\n";
            server.stop();
        });
        std::cout << "kest-devserver listening on http://" << commandLine.options.host << ":" << port << "/"
                  << std::endl;
        server.run();
        // Whoever clears `serving` first owns the shutdown; wake the waiter if the server ended by itself.
        if (serving.exchange(false)) pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
    } catch (const std::exception& error) {
        std::cerr << "kest-devserver: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
