#pragma once
// What the AR module offers the client: a shared object that holds OpenCV (finding the target
// picture) and GStreamer (the clips), so that the client loads those libraries only when an AR
// trigger first opens. Built by CMake next to the client.
#include "platform/image_matcher.hpp"
#include "platform/video_player.hpp"

namespace kest::backends::ar {

class Module {
public:
    virtual ~Module() = default;
    virtual platform::ImageMatching& matching() = 0;
    virtual platform::VideoPlayer& player() = 0;
};

// The module's one exported symbol, a C function that returns its Module (alive until the end).
inline constexpr const char* kEntrySymbol = "kest_ar_module";
using Entry = Module* (*)();

// The module's file name; the client looks for it next to its executable.
inline constexpr const char* kModuleFileName = "kest-ar.so";

}  // namespace kest::backends::ar
