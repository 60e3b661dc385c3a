#pragma once
// A window test's screenshot of the very next frame. The window's font learns the characters
// a scene shows before it paints them, so a text that has just changed is drawn complete in
// that frame: any text of the frame drawn with the replacement mark fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "board_fixture.hpp"
#include "png_probe.hpp"

namespace kest::testing {

// Runs one frame and writes it to `file` under the test's temporary folder, read back.
// Nothing, with a failure, when an object named is missing or the screenshot fails; a failure
// for each text of the frame that lacks a glyph.
inline std::optional<PngProbe> screenshotOfNextFrame(engine::World& world, render::SceneWindow& window, const std::string& file,
                                                     std::initializer_list<const char*> objects) {
    for (const char* name : objects)
        if (!world.find(name)) {
            ADD_FAILURE() << "no object " << name;
            return std::nullopt;
        }
    window.handleEvents();
    world.step(1.f / 60);
    window.draw();
    for (const render::DrawnText& t : window.drawnTexts().texts())
        if (t.missingGlyph) ADD_FAILURE() << "drawn with the replacement mark: " << t.text;
    const auto path = (std::filesystem::path(::testing::TempDir()) / file).string();
    const bool saved = window.saveScreenshot(path);
    window.present();
    if (!saved) {
        ADD_FAILURE() << "no screenshot written to " << path;
        return std::nullopt;
    }
    return PngProbe::read(path);
}

}  // namespace kest::testing
