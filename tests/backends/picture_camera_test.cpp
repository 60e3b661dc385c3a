// The picture camera against real PNG files in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "backends/camera/picture_camera.hpp"
#include "backends/camera/qr_card_picture.hpp"
#include "backends/zxing/zxing_qr.hpp"
#include "backends/temp_folder.hpp"
#include "support/log_capture.hpp"

namespace kest::backends {
namespace {

// A width × 2 PNG whose every pixel has red value `red`.
std::filesystem::path writePng(const std::filesystem::path& file, int width, std::uint8_t red) {
    // Every byte starts at 255, so only the red bytes are rewritten and alpha stays opaque. For
    // width 3 the buffer is 3 * 2 * 4 = 24 bytes, with red at 0, 4, 8 up to 20.
    std::vector<std::uint8_t> px(std::size_t(width) * 2 * 4, 255);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = red;
    stbi_write_png(file.c_str(), width, 2, 4, px.data(), width * 4);
    return file;
}

// Waits for the worker's next frame (at most two seconds).
std::optional<platform::CameraFrame> nextFrame(PictureCamera& camera) {
    // An empty takeFrame only means that no new frame is there yet, hence the polling. Giving up
    // after a bounded number of tries makes a camera that never delivers fail the caller's
    // assertion instead of hanging the run.
    for (int i = 0; i < 2000; ++i) {
        if (auto f = camera.takeFrame()) return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

TEST(PictureCamera, DeliversOnePictureAgainAndAgainWithTheReportedTurn) {
    testing::TempFolder dir;
    // At 200 frames a second a new frame is due every 5 ms. Width 3 and height 2 differ on
    // purpose: the turn is only reported, so the frame must still be 3 by 2 and not 2 by 3.
    PictureCamera camera({.source = writePng(dir.path() / "a.png", 3, 10), .framesPerSecond = 200,
                          .rotationDegrees = 90, .mirrored = true});
    ASSERT_EQ(camera.devices().size(), 1u);
    EXPECT_FALSE(camera.devices()[0].frontFacing);
    EXPECT_EQ(camera.takeFrame(), std::nullopt) << "no frames before start";
    // An empty id is accepted as a choice of device, and the requested 540 by 960 does not scale
    // the picture.
    ASSERT_TRUE(camera.start("", 540, 960));
    for (int i = 0; i < 3; ++i) {
        auto f = nextFrame(camera);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width, 3);
        EXPECT_EQ(f->height, 2);
        EXPECT_EQ(f->rgba[0], 10);
        EXPECT_EQ(f->rotationDegrees, 90);
        EXPECT_TRUE(f->mirrored);
    }
    camera.stop();
    EXPECT_FALSE(camera.isPlaying());
    // 30 ms is six frame periods at this rate, long enough for a worker that was still running to
    // show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(camera.takeFrame(), std::nullopt) << "a stopped camera delivers nothing";
}

TEST(PictureCamera, ShowsAFolderInNameOrderLoopingAndSkipsWhatItCannotRead) {
    testing::TempFolder dir;
    // Written in reverse, so an order taken from creation would give 20 first and fail.
    writePng(dir.path() / "2.png", 1, 20);
    writePng(dir.path() / "1.png", 1, 10);
    // This one has a picture's extension but not its content, so it is found as a picture and
    // fails only when it is read.
    std::ofstream(dir.path() / "3.jpg") << "no picture";
    std::ofstream(dir.path() / "notes.txt") << "not a picture";
    testing::LogCapture log;
    // Slow enough that every frame is picked up before the next one replaces it.
    PictureCamera camera({.source = dir.path(), .framesPerSecond = 10});
    ASSERT_TRUE(camera.start("picture", 1, 1));
    std::vector<int> reds;
    // Two readable pictures need four frames to show the wrap from 2.png, past the unreadable
    // 3.jpg, back to 1.png.
    while (reds.size() < 4) {
        auto f = nextFrame(camera);
        ASSERT_TRUE(f);
        reds.push_back(f->rgba[0]);
    }
    EXPECT_EQ(reds, (std::vector<int>{10, 20, 10, 20}));
    EXPECT_EQ(log.count("camera: cannot read the picture " + (dir.path() / "3.jpg").string() + "; it is skipped"), 1);
}

TEST(PictureCamera, ReportsNoDeviceForASourceWithoutPictures) {
    testing::TempFolder dir;
    testing::LogCapture log;
    // The empty folder and the missing path both end in no device and a refused start, but each
    // must log its own reason.
    for (auto source : {dir.path(), dir.path() / "missing.png"}) {
        PictureCamera camera({.source = source});
        EXPECT_TRUE(camera.devices().empty()) << source;
        EXPECT_FALSE(camera.start("", 1, 1));
    }
    EXPECT_TRUE(log.has("camera: the folder " + dir.path().string() + " holds no PNG or JPEG picture; no frames"));
    EXPECT_TRUE(log.has("camera: no picture or folder at " + (dir.path() / "missing.png").string() + "; no frames"));
}

TEST(PictureCamera, TakesANewPictureWhileRunningAndReportsTheListTestsGiveIt) {
    testing::TempFolder dir;
    auto first = writePng(dir.path() / "a.png", 1, 10), second = writePng(dir.path() / "b.png", 1, 99);
    // The given list takes the place of the single device seen by default. The refused permission
    // is only what requestPermission answers: start still succeeds below.
    PictureCamera camera({.source = first, .framesPerSecond = 200,
                          .devices = {{"f", true}, {"b1", false}, {"b2", false}}, .permissionGranted = false});
    EXPECT_EQ(camera.devices().size(), 3u);
    EXPECT_FALSE(camera.requestPermission());
    EXPECT_FALSE(camera.start("nope", 1, 1));
    ASSERT_TRUE(camera.start("b2", 1, 1));
    ASSERT_TRUE(nextFrame(camera));
    camera.setSource(second);
    std::optional<platform::CameraFrame> f;
    // A frame of the first picture may already be waiting when the source changes, so a few old
    // frames are let through before red 99 must appear.
    for (int i = 0; i < 5 && (!f || f->rgba[0] != 99); ++i) f = nextFrame(camera);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rgba[0], 99);
}

TEST(PictureCamera, ShowsAQrCardMadeInMemoryUntilAFileTakesItsPlace) {
    testing::TempFolder dir;
    auto file = writePng(dir.path() / "a.png", 1, 42);
    PictureCamera camera({.framesPerSecond = 200});  // no source: nothing until told
    ASSERT_TRUE(camera.start("", 1, 1));
    // Four frame periods pass without a source, so a camera that made up frames would be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(camera.takeFrame());

    ZxingQr qr;
    camera.showPicture(qrCardPicture(qr, "KEST-DEMO-0003"));
    auto f = nextFrame(camera);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->width, kQrSceneWidth);
    EXPECT_EQ(qr.decode(f->rgba.data(), f->width, f->height), "KEST-DEMO-0003") << "the card reads as its code";
    // A card for an empty code must still be a picture, since its pixels are read here, but one in
    // which no code is found.
    EXPECT_EQ(qr.decode(qrCardPicture(qr, "")->rgba.data(), kQrSceneWidth, kQrSceneHeight), std::nullopt);

    camera.setSource(file);
    // f still holds the card, so the loop goes on until a frame of width 1 shows that the file has
    // replaced it.
    for (int i = 0; i < 5 && (!f || f->width != 1); ++i) f = nextFrame(camera);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rgba[0], 42);
}

}  // namespace
}  // namespace kest::backends
