// kest-qr TEXT FILE [SIZE]: writes FILE, a 640 × 480 PNG of a grey scene holding the QR code of
// TEXT on a white card of SIZE pixels (default 240), as a camera would see it. An empty TEXT
// writes the scene without a code. The demo's QR pictures are made with it.
#include <cstdio>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "backends/camera/qr_card_picture.hpp"
#include "backends/zxing/zxing_qr.hpp"

int main(int argc, char** argv) {
    using namespace kest::backends;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: kest-qr TEXT FILE [SIZE]\n");
        return 2;
    }
    const std::string text = argv[1];
    const int size = argc == 4 ? std::atoi(argv[3]) : 240;
    if (size <= 0 || size > kQrSceneHeight) {
        std::fprintf(stderr, "kest-qr: SIZE must be from 1 to %d\n", kQrSceneHeight);
        return 2;
    }
    kest::engine::PicturePtr scene;
    try {
        ZxingQr writer;
        scene = qrCardPicture(writer, text, size);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kest-qr: %s\n", e.what());
        return 1;
    }
    if (!stbi_write_png(argv[2], scene->width, scene->height, 4, scene->rgba.data(), scene->width * 4)) {
        std::fprintf(stderr, "kest-qr: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
