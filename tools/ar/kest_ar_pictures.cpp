// kest-ar-pictures: writes the demo's AR target pictures and the camera views of them that the
// headless walks show (run once when they change; the files are kept in the tree).
//   kest-ar-pictures SOURCE_DIR
#include <filesystem>
#include <iostream>

#include "target_views.hpp"

using namespace kest::ar_pictures;

// Paths are built from SOURCE_DIR, and existing pictures of the same names are overwritten. A
// wrong number of arguments prints the usage and returns 2 before anything is drawn.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kest-ar-pictures SOURCE_DIR\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto stage = makeTarget(TargetKind::StageBackdrop), sign = makeTarget(TargetKind::StallSign),
               lantern = makeTarget(TargetKind::Lantern);
    // Only this folder and the one for the views are created here. The dev server's pictures
    // folder must already exist, since writing an image does not make folders.
    std::filesystem::create_directories(root / "data/markers");
    writePicture(stage, (root / "tools/devserver/demo/pictures/ar_stage.png").string());
    writePicture(sign, (root / "tools/devserver/demo/pictures/ar_stall_sign.png").string());
    writePicture(lantern, (root / "data/markers/lantern.png").string());
    const std::filesystem::path views = root / "tools/demo/ar";
    std::filesystem::create_directories(views);
    const ViewOptions camera{.width = 960, .height = 540, .blurSigma = 0.8f, .noise = 3, .backgroundSeed = 5};
    auto view = [&](const kest::engine::Picture& target, ViewOptions o, const char* name) {
        writePicture(makeView(target, o), (views / name).string());
    };
    // `o` is carried from view to view, so size, blur and noise stay as in `camera` and only the
    // values named are replaced. The first view keeps background seed 5.
    ViewOptions o = camera;
    o.scale = 0.55f, o.tiltDegrees = 25, o.rotationDegrees = -8;
    view(stage, o, "stage-view.jpg");
    o.scale = 0.5f, o.tiltDegrees = -20, o.rotationDegrees = 6, o.backgroundSeed = 6;
    view(sign, o, "stall-sign-view.jpg");
    o.scale = 0.7f, o.tiltDegrees = 15, o.rotationDegrees = 10, o.backgroundSeed = 7;
    view(lantern, o, "lantern-view.jpg");
    // Seed 8 is used by none of the views above, so this is not one of their backgrounds with the
    // target taken away.
    writePicture(makeScene(8, 960, 540), (views / "no-target.jpg").string());
    return 0;
}
