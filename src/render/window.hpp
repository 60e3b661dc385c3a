#pragma once
// The desktop window: draws every scene of the world and turns mouse and touch into pointer
// input. Works with SDL's software renderer, under X (also Xvfb) and with
// SDL_VIDEODRIVER=offscreen.
#include <functional>
#include <string>

#include "engine/world.hpp"

namespace kest::render {

// Which SDL renderer draws the window. Auto takes GL unless GL itself renders in software
// (llvmpipe, softpipe), where SDL's software renderer does the same work for a fraction of
// the CPU and memory.
enum class RendererChoice { Auto, Gl, Software };

// What platform parts laid over the window need to know of it.
struct HostWindow {
    unsigned long x11Window = 0;  // 0 when the window is not on X
    int width = 0, height = 0;    // pixels
};

struct WindowOptions {
    RendererChoice renderer = RendererChoice::Auto;
    int width = 540, height = 960;
    std::string title = "kest";
    std::string screenshotPath;
    double screenshotAfter = -1;  // seconds of run time
    // Every text drawn this much larger (1 to 2), as far as its box has room.
    float textScale = 1;
    // Default: the Traditional Chinese face of Noto Sans CJK (Debian's fonts-noto-cjk).
    std::string fontPath;
    // Runs every frame before the world's step.
    std::function<void(const HostWindow&)> beforeFrame;
};

// Opens the window and runs the frame loop at the display's pace (or 60 frames a second of
// real time without vsync) until `keepRunning()` is false or the window is closed, stepping
// the world every frame and showing a frame only when what it draws has changed. With a screenshot path it writes the PNG after `screenshotAfter`
// seconds and returns. Returns 0, or non-zero when the window cannot open or the screenshot
// fails.
int runWindow(engine::World& world, const WindowOptions& options, std::function<bool()> keepRunning);

}  // namespace kest::render
