/*
 * Asks a forked child for GL's renderer string and classifies the answer by substring. The child
 * makes a hidden 1x1 window with a context, writes the name to a pipe and exits; the parent
 * collects the bytes, then kills and reaps the child. A failure to get a name shows as an empty
 * string, which rasterisesInSoftware answers with false.
 */
#include "render/gl_probe.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

namespace kest::render {
namespace {

constexpr int kProbeMilliseconds = 5000;

// In the child: only SDL and GL, then _exit, so that nothing of the parent runs twice.
[[noreturn]] void answerInChild(int out) {
    std::string name;
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        if (SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
            if (SDL_GL_CreateContext(w)) {
                using GetString = const unsigned char* (*)(unsigned);
                constexpr unsigned kGlRenderer = 0x1F01;
                auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
                if (const unsigned char* s = getString ? getString(kGlRenderer) : nullptr) name = reinterpret_cast<const char*>(s);
            }
        }
    }
    ssize_t written = write(out, name.data(), name.size());
    _exit(written == ssize_t(name.size()) ? 0 : 1);
}

}  // namespace

std::string probeGlRenderer() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        answerInChild(pipeEnds[1]);
    }
    // The parent's copy of the write end must go before the loop: while it stays open, read cannot
    // report end of file after the child exits, and poll would wait out its whole timeout.
    close(pipeEnds[1]);
    std::string name;
    if (child > 0) {
        pollfd wait{pipeEnds[0], POLLIN, 0};
        char buffer[256];
        // The timeout counts anew for each wait. A child that exits makes poll return at once, and
        // the read of 0 bytes then ends the loop.
        while (poll(&wait, 1, kProbeMilliseconds) > 0) {
            ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            name.append(buffer, std::size_t(n));
        }
        kill(child, SIGKILL);  // gone already, unless it hangs in the driver
        waitpid(child, nullptr, 0);
    }
    close(pipeEnds[0]);
    return name;
}

bool rasterisesInSoftware(const std::string& glRenderer) {
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (glRenderer.find(soft) != std::string::npos) return true;
    return false;
}

}  // namespace kest::render
