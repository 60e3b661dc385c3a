#pragma once
// Which GL implementation this display offers, asked in a short-lived child process: a
// software rasteriser (llvmpipe) keeps its tens of MiB mapped after its context is gone, so
// the window's own process never loads GL just to learn that it should not use it.
#include <string>

namespace kest::render {

// GL's renderer name (e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"), or empty when no GL context
// could be made within a few seconds.
std::string probeGlRenderer();

// Whether that name is a rasteriser that draws on the CPU.
bool rasterisesInSoftware(const std::string& glRenderer);

}  // namespace kest::render
