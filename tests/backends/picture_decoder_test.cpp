/*
 * Checks that PNG and JPEG bytes become RGBA pixels, or an error without pixels, using pictures
 * encoded in memory by libpng and libjpeg. The gradient gives pixels that tell their own position,
 * the encoders turn it into bytes, and two further helpers patch the encoded headers so that tiny
 * inputs claim huge sizes. The first tests call the decoder directly. The last two go through the
 * background decoder, which takes the bytes and a callback and answers from another thread.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <future>
#include <thread>

#include "backends/picture/background_decoder.hpp"
#include "backends/picture/untrusted_picture.hpp"

namespace {

using kest::backends::BackgroundPictureDecoder;
using kest::backends::decodeUntrustedPicture;
using kest::backends::PictureLimits;
using kest::platform::DecodedPicture;

// A w×h RGBA picture whose pixel (x, y) is (x, y, 7, 255).
std::vector<std::uint8_t> gradient(int w, int h) {
    // Coordinates are cut to one byte, so past 255 they wrap: x = 300 is stored as 44.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
    return rgba;
}

std::string pngOf(int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    auto pixels = gradient(w, h);
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out the needed size. The second call does the
    // writing and sets size to the bytes really used, to which the string is then cut.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) throw std::runtime_error(image.message);
    bytes.resize(size);
    return bytes;
}

std::string jpegOf(int w, int h, bool progressive = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer and a zero size make jpeg_mem_dest allocate the output itself, which is why it
    // is freed by hand below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on the input colour space, so that is set first. They also reset quality
    // and scan layout, so those calls must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    auto pixels = gradient(w, h);
    // The library advances next_scanline with each row written, so the loop needs no counter of
    // its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + std::size_t(info.next_scanline) * w * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer pointer and size are final only after jpeg_finish_compress, and the bytes must be
    // copied before the buffer is freed.
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    // Highest byte first: 9000 is 0x2328 and is written as 00 00 23 28. The four bytes must
    // already exist, as the string is not grown.
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

// A one-pixel PNG whose header chunk now claims w×h (with a matching CRC): its few bytes of
// pixel data would inflate to nothing like that.
std::string pngHeaderClaiming(std::uint32_t w, std::uint32_t h) {
    std::string bytes = pngOf(1, 1);
    // The 8-byte signature, 4-byte length and 4-byte chunk type put the width at 16 and the height
    // at 20.
    putBigEndian(bytes, 16, w);
    putBigEndian(bytes, 20, h);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 12 + 17 = 29. Without it the header would be refused as damaged
    // before its size mattered.
    putBigEndian(bytes, 29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)));
    return bytes;
}

// A real JPEG whose frame header now claims w×h.
std::string jpegClaiming(std::uint16_t w, std::uint16_t h) {
    std::string bytes = jpegOf(8, 8);
    // FF C0 opens a baseline frame header, so the source must not be progressive. Two marker
    // bytes, two length bytes and one precision byte come before the height at +5, and the width
    // follows at +7.
    auto sof = bytes.find("\xFF\xC0");
    bytes[sof + 5] = char(h >> 8), bytes[sof + 6] = char(h);
    bytes[sof + 7] = char(w >> 8), bytes[sof + 8] = char(w);
    return bytes;
}

TEST(UntrustedPicture, PngAndJpegDecodeToRgba) {
    for (const auto& [what, bytes] : {std::pair{"png", pngOf(5, 3)}, {"jpeg", jpegOf(5, 3)}, {"progressive jpeg", jpegOf(5, 3, true)}}) {
        SCOPED_TRACE(what);
        DecodedPicture picture = decodeUntrustedPicture(bytes, {});
        ASSERT_EQ(picture.error, "");
        EXPECT_EQ(picture.width, 5);
        EXPECT_EQ(picture.height, 3);
        // Stops the test on a wrong size, because the pixel checked next is the last one, at byte
        // (2 * 5 + 4) * 4 = 56 of 60.
        ASSERT_EQ(picture.rgba.size(), 5u * 3 * 4);
        // Pixel (4, 2); JPEG is lossy, so within a few steps.
        const std::uint8_t* p = &picture.rgba[(2 * 5 + 4) * 4];
        EXPECT_NEAR(p[0], 4, 3);
        EXPECT_NEAR(p[1], 2, 3);
        EXPECT_NEAR(p[2], 7, 3);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(UntrustedPicture, RefusalsComeWithAReasonAndNoPixels) {
    const std::string png = pngOf(4, 4);
    const std::string jpeg = jpegOf(16, 16);
    struct Case {
        std::string what;
        std::string bytes;
        std::string error;
    };
    // 9000x1 has few pixels, so only the limit on a side can refuse it. The cut inputs keep their
    // opening bytes, so they are recognised by format and fail later, in the decoder for that
    // format.
    for (const auto& c : std::vector<Case>{
             {"huge PNG header", pngHeaderClaiming(16384, 16384), "the picture is too large: 16384x16384 pixels"},
             {"PNG past the side limit", pngHeaderClaiming(9000, 1), "the picture is too large: 9000x1 pixels"},
             {"huge JPEG header", jpegClaiming(20000, 20000), "the picture is too large: 20000x20000 pixels"},
             {"empty", "", "not a PNG or JPEG picture"},
             {"other format", "P6\n1 1\n255\n\x10\x20\x30", "not a PNG or JPEG picture"},
             {"GIF", "GIF89a\x01\x00\x01\x00", "not a PNG or JPEG picture"},
             {"PNG cut short", png.substr(0, png.size() / 2), "unreadable PNG"},
             {"PNG signature only", png.substr(0, 8), "unreadable PNG"},
             {"JPEG marker only", "\xFF\xD8\xFF", "unreadable JPEG"},
             {"JPEG header only", jpeg.substr(0, 20), "unreadable JPEG"},
         }) {
        SCOPED_TRACE(c.what);
        DecodedPicture picture = decodeUntrustedPicture(c.bytes, {});
        // Compared by its beginning, so an error may carry further detail after the expected
        // words.
        EXPECT_TRUE(picture.error.starts_with(c.error)) << picture.error;
        EXPECT_TRUE(picture.rgba.empty());
        EXPECT_EQ(picture.width, 0);
    }
}

TEST(UntrustedPicture, LimitsAreTheCallersToSet) {
    // Both limits are inclusive: 64x16 has exactly 1024 pixels and passes. 64x17 has 1088 and
    // breaks only the pixel limit, while 65x1 breaks only the side limit.
    PictureLimits small{.maxSide = 64, .maxPixels = 64 * 16};
    EXPECT_EQ(decodeUntrustedPicture(pngOf(64, 16), small).error, "");
    EXPECT_EQ(decodeUntrustedPicture(pngOf(64, 17), small).error, "the picture is too large: 64x17 pixels");
    EXPECT_EQ(decodeUntrustedPicture(jpegOf(65, 1), small).error, "the picture is too large: 65x1 pixels");
}

TEST(BackgroundPictureDecoder, DecodesOffTheCallersThreadAndAnswersOnce) {
    BackgroundPictureDecoder decoder;
    // A promise can be set once only, so a second answer would throw in the callback.
    std::promise<std::pair<DecodedPicture, std::thread::id>> answered;
    auto result = answered.get_future();
    decoder.decode(pngOf(2, 2), [&](DecodedPicture p) { answered.set_value({std::move(p), std::this_thread::get_id()}); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto [picture, thread] = result.get();
    EXPECT_EQ(picture.width, 2);
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(BackgroundPictureDecoder, DestroyingDropsJobsNotStarted) {
    // Atomic because the callbacks run on the decoder's thread, and declared outside the block so
    // that it outlives the decoder.
    std::atomic<int> calls = 0;
    {
        BackgroundPictureDecoder decoder;
        const std::string large = pngOf(512, 512);
        // Each job unpacks to 1 MiB of pixels, so queueing fifty is much quicker than decoding
        // them and the block ends with jobs still waiting.
        for (int i = 0; i < 50; ++i) decoder.decode(large, [&](DecodedPicture) { ++calls; });
    }
    // How many jobs got started depends on timing, so only an upper bound can be checked.
    EXPECT_LT(calls.load(), 50);
}

}  // namespace
