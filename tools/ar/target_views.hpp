#pragma once
// Pictures for the AR trigger: target pictures (a stage backdrop, a stall sign, a lantern) and
// camera-like views of them, drawn and warped from seeds so that the demo, the tests and the
// benchmark see the same ones without any download.
#include <string>

#include "engine/picture.hpp"

namespace kest::ar_pictures {

enum class TargetKind { StageBackdrop, StallSign, Lantern };

// The target picture of a kind, as the demo ships it.
engine::Picture makeTarget(TargetKind kind);

// A textured frame of shapes and letters that holds no target.
engine::Picture makeScene(unsigned seed, int width, int height);

// The target seen by a camera: shrunk, turned in the picture plane, tilted away about its
// vertical axis (a perspective view), placed on a scene of `backgroundSeed`, then blurred,
// given noise and passed through JPEG.
struct ViewOptions {
    int width = 1280, height = 720;
    float scale = 0.6f;            // the target's height over the frame's height
    float rotationDegrees = 0;
    float tiltDegrees = 0;
    float shiftX = 0, shiftY = 0;  // of the target's centre, in fractions of the frame
    float blurSigma = 0;
    float noise = 0;               // standard deviation, in levels of 255
    int jpegQuality = 0;           // 0 keeps the pixels as drawn
    unsigned backgroundSeed = 1;
};
engine::Picture makeView(const engine::Picture& target, const ViewOptions& options);

// PNG or JPEG by the file name's extension; throws std::runtime_error when it cannot be written.
void writePicture(const engine::Picture& picture, const std::string& path);

}  // namespace kest::ar_pictures
