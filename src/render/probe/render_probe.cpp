// kest-render-probe: the cost of drawing a board. Builds a board of N tiles with titles,
// runs a number of frames as fast as the renderer goes (world step + drawing + present) and
// prints the mean frame time (and its logic share) and the peak resident memory of the process.
// `--software` keeps to SDL's software renderer with no GL behind the window, as on a
// machine without a GPU.
//
//   SDL_VIDEODRIVER=offscreen kest-render-probe --tiles 1000 --frames 300 --software
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "engine/elements.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "render/scene_window.hpp"

namespace {

using namespace kest;

// The honeycomb place of list position i, as the tiles of the home screen are laid out.
engine::Vec3 gridPlace(int i) {
    static const int columns[5] = {0, 1, -1, 2, -2};
    int x = columns[i % 5];
    int band = i / 5;
    int y = band % 2 ? -(band + 1) / 2 : (band + 1) / 2;
    float shifted = float(y) + ((x & 1) ? 0.5f : 0.f);
    return {0.51f * float(x), 0, 0.5888973f * shifted};
}

void buildBoard(engine::World& world, int tiles) {
    static const char* titles[] = {"音樂會", "問答挑戰", "問卷調查", "拉霸機", "尋寶任務"};
    world.create("Background").add<engine::CameraBackground>();
    for (int i = 0; i < tiles; ++i) {
        auto& tile = world.create("hex");
        tile.tag = "hex";
        tile.localPosition = gridPlace(i);
        auto& shape = tile.add<engine::Drawable>();
        shape.shape = engine::Shape::HexPrism;
        shape.size = {0.66f, 0.1f, 0.57f};
        shape.color = {0.2f + 0.15f * float(i % 5), 0.5f, 0.9f - 0.15f * float(i % 5), 0.7f};
        tile.add<engine::Collider>().radius = 0.28f;
        auto& label = world.create("title", &tile);
        label.localPosition = {0, 0.051f, 0};
        auto& text = label.add<engine::Text>();
        text.space = engine::Space::World;
        text.worldSize = 0.12f;
        text.fontSize = 1;
        text.text = titles[i % 5];
    }
    auto& header = world.create("header").add<engine::Text>();
    header.rect = {0, 0.03f, 1, 0.06f};
    header.fontSize = 0.04f;
    header.text = "活動列表";
}

int argument(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

bool flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int tiles = argument(argc, argv, "--tiles", 30);
    const int frames = argument(argc, argv, "--frames", 300);
    if (flag(argc, argv, "--software")) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    engine::World world;
    buildBoard(world, tiles);
    auto window = render::SceneWindow::open(world, {});
    if (!window) return 1;
    using clock = std::chrono::steady_clock;
    clock::duration logic{};
    auto frame = [&] {
        window->handleEvents();
        const auto before = clock::now();
        world.step(1.f / 60);
        logic += clock::now() - before;
        window->draw();
        window->present();
    };
    for (int i = 0; i < 10; ++i) frame();  // the font atlas and textures are built here
    logic = {};
    const auto start = clock::now();
    for (int i = 0; i < frames; ++i) frame();
    auto perFrame = [&](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / frames; };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "tiles " << tiles << "  frames " << frames << "  mean frame " << perFrame(clock::now() - start)
              << " ms (logic " << perFrame(logic) << " ms)  peak RSS " << usage.ru_maxrss / 1024.0 << " MiB\n";
    return 0;
}
