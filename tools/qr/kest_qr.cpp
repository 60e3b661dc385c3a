// kest-qr TEXT FILE [SIZE]: writes FILE, a 640 × 480 PNG of a grey scene holding the QR code of
// TEXT on a white card of SIZE pixels (default 240), as a camera would see it. An empty TEXT
// writes the scene without a code. The demo's QR pictures are made with it.
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "backends/zxing/zxing_qr.hpp"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: kest-qr TEXT FILE [SIZE]\n");
        return 2;
    }
    const std::string text = argv[1];
    const int size = argc == 4 ? std::atoi(argv[3]) : 240;
    constexpr int width = 640, height = 480;
    if (size <= 0 || size > height) {
        std::fprintf(stderr, "kest-qr: SIZE must be from 1 to %d\n", height);
        return 2;
    }
    std::vector<unsigned char> scene(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)  // a soft vertical shade, so the frame is not flat
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &scene[(std::size_t(y) * width + x) * 4];
            p[0] = p[1] = p[2] = static_cast<unsigned char>(110 + 40 * y / height);
        }
    if (!text.empty()) {
        try {
            kest::platform::QrBitmap code = kest::backends::ZxingQr().encode(text, size);
            const int x0 = (width - size) / 2, y0 = (height - size) / 2;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    for (int c = 0; c < 4; ++c)
                        scene[(std::size_t(y + y0) * width + x + x0) * 4 + c] = code.rgba[(std::size_t(y) * size + x) * 4 + c];
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kest-qr: %s\n", e.what());
            return 1;
        }
    }
    if (!stbi_write_png(argv[2], width, height, 4, scene.data(), width * 4)) {
        std::fprintf(stderr, "kest-qr: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
