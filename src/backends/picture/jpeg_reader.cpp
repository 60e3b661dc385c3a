#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE declared first
#include <jpeglib.h>

#include "backends/picture/untrusted_picture.hpp"

namespace kest::backends {
namespace {

// A progressive JPEG may hold thousands of tiny scans, each a pass over the whole picture; far
// fewer suffice for any real one.
constexpr int kMaxScans = 100;

struct Failure {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* failure = reinterpret_cast<Failure*>(info->err);
    info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Corrupt-data warnings are survivable; libjpeg would print them to stderr.
void onMessage(j_common_ptr, int) {}

void onProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        auto* failure = reinterpret_cast<Failure*>(info->err);
        std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMaxScans);
        std::longjmp(failure->jump, 1);
    }
}

// Only plain C objects live in this frame and the ones a jump crosses: `out` belongs to the
// caller, so nothing with a destructor is skipped.
bool read(std::string_view bytes, const PictureLimits& limits, platform::DecodedPicture& out) {
    jpeg_decompress_struct info;
    Failure failure;
    jpeg_progress_mgr progress{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onError;
    failure.manager.emit_message = onMessage;
    failure.message[0] = '\0';
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        out.error = std::string("unreadable JPEG: ") + failure.message;
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = onProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    out.error = checkDimensions(info.image_width, info.image_height, limits);
    if (!out.error.empty()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    out.rgba.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgba.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

platform::DecodedPicture decodeJpeg(std::string_view bytes, const PictureLimits& limits) {
    platform::DecodedPicture out;
    if (!read(bytes, limits, out)) {
        out.rgba = {};
        out.width = out.height = 0;
    }
    return out;
}

}  // namespace kest::backends
