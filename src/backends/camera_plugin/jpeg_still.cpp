/*
 * Turns a camera frame into a JPEG file. writeJpeg() checks the frame, has upright() undo
 * mirroring and rotation where there is any, compresses the pixels in memory with encode(), and
 * writes the file only once all the bytes exist, so a failed encoding leaves an existing file
 * untouched. Problems come back as text, and an empty string means success.
 */
#include "backends/camera_plugin/jpeg_still.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <jpeglib.h>

namespace kest::backends {

namespace {

// The frame's pixels as they look upright: mirrored back, then turned clockwise by the
// frame's rotation (0, 90, 180 or 270 degrees).
platform::CameraFrame upright(const platform::CameraFrame& frame) {
    const int w = frame.width, h = frame.height;
    // Brings any multiple of 90, negative ones too, to 0 to 3 quarter turns: -90 becomes 270 and
    // so 3.
    const int turn = ((frame.rotationDegrees % 360) + 360) % 360 / 90;
    platform::CameraFrame out;
    // A quarter turn swaps the sides, so 1280 × 720 comes out as 720 × 1280.
    out.width = turn % 2 ? h : w;
    out.height = turn % 2 ? w : h;
    out.rgba.resize(frame.rgba.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mirroring is undone on the reading side, before the turn, so the cases below see an
            // unmirrored picture.
            int sx = frame.mirrored ? w - 1 - x : x;
            int dx = x, dy = y;
            switch (turn) {
                // One turn clockwise takes the top left pixel (0, 0) to (h - 1, 0), the top right
                // corner.
                case 1: dx = h - 1 - y; dy = x; break;
                case 2: dx = w - 1 - x; dy = h - 1 - y; break;
                case 3: dx = y; dy = w - 1 - x; break;
                default: break;
            }
            std::memcpy(&out.rgba[(std::size_t(dy) * out.width + dx) * 4], &frame.rgba[(std::size_t(y) * w + sx) * 4], 4);
        }
    return out;
}

// libjpeg ends the process on an error unless its handler jumps out.
struct JumpingErrors {
    // Must stay the first member: libjpeg knows only this part, and jumpOut() casts its address
    // back to the whole struct.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void jumpOut(j_common_ptr jpeg) { std::longjmp(reinterpret_cast<JumpingErrors*>(jpeg->err)->jump, 1); }

// The JPEG bytes of an upright frame, or empty when libjpeg fails. No C++ object with a
// destructor lives across the jump.
std::vector<unsigned char> encode(const platform::CameraFrame& still, int quality) {
    jpeg_compress_struct jpeg{};
    JumpingErrors errors;
    jpeg.err = jpeg_std_error(&errors.manager);
    // Set before jpeg_create_compress(), which can already report an error.
    errors.manager.error_exit = jumpOut;
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&jpeg);
        std::free(bytes);
        return {};
    }
    jpeg_create_compress(&jpeg);
    jpeg_mem_dest(&jpeg, &bytes, &size);
    jpeg.image_width = JDIMENSION(still.width);
    jpeg.image_height = JDIMENSION(still.height);
    jpeg.input_components = 4;
    // A libjpeg-turbo extension that reads four-byte pixels directly; the alpha is ignored, as
    // JPEG has none.
    jpeg.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        // libjpeg asks for a non-const row but only reads it. Each write advances next_scanline,
        // which ends the loop.
        auto* row = const_cast<JSAMPLE*>(&still.rgba[std::size_t(jpeg.next_scanline) * still.width * 4]);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::vector<unsigned char> out(bytes, bytes + size);
    // jpeg_mem_dest() allocated this block with malloc and leaves it to the caller, even after the
    // compressor is destroyed.
    std::free(bytes);
    return out;
}

}  // namespace

std::string writeJpeg(const platform::CameraFrame& frame, const std::filesystem::path& file, int quality) {
    // upright() and encode() index the pixels by width and height without checks of their own, so
    // the size must match exactly here.
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != std::size_t(frame.width) * frame.height * 4)
        return "the camera gave an empty frame";
    // A frame that is upright already is encoded in place, without a second copy of its pixels.
    const bool asIs = frame.rotationDegrees % 360 == 0 && !frame.mirrored;
    std::vector<unsigned char> bytes = encode(asIs ? frame : upright(frame), quality);
    if (bytes.empty()) return "the frame could not be encoded";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so the test below also catches a disk that filled up
    // at the last moment.
    out.close();
    return out ? std::string() : "cannot write " + file.string();
}

}  // namespace kest::backends
