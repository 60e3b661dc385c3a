// Real decoding with ZXing-cpp of codes that our own writer made, after the harm a camera does.
#include <gtest/gtest.h>

#include <random>

#include "backends/zxing/zxing_qr.hpp"

namespace kest::backends {
namespace {

// Puts codes made by the QR backend through simulated camera damage and reads them back with the
// same backend. A test encodes a text, onCard places the bitmap in a larger RGBA frame, a harm
// function returns a changed frame, and read hands its bytes and size to the decoder. Frames are
// plain values holding four bytes a pixel, row after row with no padding, and the helpers rely on
// that layout.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// The bitmap on a grey card in the middle of a larger frame, as a camera sees a code.
Frame onCard(const platform::QrBitmap& code, int width, int height) {
    Frame f{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 140)};
    // The code must not be larger than the frame, or these offsets turn negative. A 700 pixel code
    // in 1280x720 starts at x 290, y 10.
    const int x0 = (width - code.size) / 2, y0 = (height - code.size) / 2;
    for (int y = 0; y < code.size; ++y)
        std::copy_n(&code.rgba[std::size_t(y) * code.size * 4], code.size * 4, &f.rgba[(std::size_t(y + y0) * width + x0) * 4]);
    return f;
}

Frame turned(const Frame& in) {  // a quarter turn clockwise
    Frame out{in.height, in.width, std::vector<std::uint8_t>(in.rgba.size())};
    // Row y becomes column out.width - 1 - y: in a 1280x720 frame the top left pixel lands in
    // column 719 of row 0, the top right corner.
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            std::copy_n(&in.rgba[(std::size_t(y) * in.width + x) * 4], 4,
                        &out.rgba[(std::size_t(x) * out.width + (out.width - 1 - y)) * 4]);
    return out;
}

Frame blurred(const Frame& in, int radius) {
    Frame out = in;
    // A border as wide as the radius keeps its sharp pixels, so the window never reads outside the
    // frame. Sums come from the input, not from pixels already blurred.
    for (int y = radius; y < in.height - radius; ++y)
        for (int x = radius; x < in.width - radius; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx) sum += in.rgba[(std::size_t(y + dy) * in.width + x + dx) * 4 + c];
                out.rgba[(std::size_t(y) * in.width + x) * 4 + c] = std::uint8_t(sum / ((2 * radius + 1) * (2 * radius + 1)));
            }
    return out;
}

Frame noisy(Frame f, int amplitude) {
    // The fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    // Alpha is left alone. Without the clamp, 255 + 40 would wrap to 39 in a byte.
    for (std::size_t i = 0; i < f.rgba.size(); ++i)
        if (i % 4 != 3) f.rgba[i] = std::uint8_t(std::clamp(f.rgba[i] + noise(random), 0, 255));
    return f;
}

Frame dim(Frame f, int low, int high) {  // black becomes `low`, white `high`
    // With 70 and 150, the card's 140 becomes 70 + 140 * 80 / 255 = 113.
    for (std::size_t i = 0; i < f.rgba.size(); ++i)
        if (i % 4 != 3) f.rgba[i] = std::uint8_t(low + f.rgba[i] * (high - low) / 255);
    return f;
}

std::optional<std::string> read(ZxingQr& qr, const Frame& f) { return qr.decode(f.rgba.data(), f.width, f.height); }

TEST(ZxingQr, ReadsItsOwnCodesAtEverySizeAndAfterACamerasHarm) {
    ZxingQr qr;
    const std::string text = "KEST-DEMO-0003";
    struct Case {
        const char* what;
        int size;
        std::function<Frame(const Frame&)> harm;
    };
    const Case cases[] = {
        {"small", 64, [](const Frame& f) { return f; }},
        {"table game size", 256, [](const Frame& f) { return f; }},
        {"large", 700, [](const Frame& f) { return f; }},
        {"turned", 256, [](const Frame& f) { return turned(f); }},
        {"blurred", 256, [](const Frame& f) { return blurred(f, 2); }},
        {"noisy", 256, [](const Frame& f) { return noisy(f, 40); }},
        {"low contrast", 256, [](const Frame& f) { return dim(f, 70, 150); }},
    };
    for (const Case& c : cases) {
        Frame frame = c.harm(onCard(qr.encode(text, c.size), 1280, 720));
        EXPECT_EQ(read(qr, frame), text) << c.what;
    }
}

TEST(ZxingQr, KeepsUtf8AndRawPayloadsExact) {
    ZxingQr qr;
    // The second literal is split because a hex escape takes each hex digit that follows, and the
    // c of "control" is one.
    const std::string payloads[] = {
        R"({"name":"兌換券","store":"台北店","amount":5})",
        std::string("tab\tand\x01" "control"),
        std::string(3000, 'X'),  // 3,000 letters fit only in the alphanumeric mode
    };
    for (const std::string& p : payloads) EXPECT_EQ(read(qr, onCard(qr.encode(p, 700), 1280, 720)), p) << p.substr(0, 20);
}

TEST(ZxingQr, FindsNothingWithoutACodeAndRefusesWhatCannotBeWritten) {
    ZxingQr qr;
    // Grey 200 with noise of 60 spans 140 to 255 after clamping: texture, but no code.
    Frame plain{1280, 720, std::vector<std::uint8_t>(1280 * 720 * 4, 200)};
    EXPECT_EQ(read(qr, noisy(plain, 60)), std::nullopt);
    EXPECT_EQ(qr.decode(nullptr, 0, 0), std::nullopt);
    EXPECT_THROW(qr.encode(std::string(3000, 'x'), 64), std::invalid_argument);  // more modules than pixels
    EXPECT_THROW(qr.encode(std::string(8000, 'x'), 1000), std::exception);        // beyond the largest code
}

}  // namespace
}  // namespace kest::backends
