#pragma once
// A window test's screenshot once the texts it reads are drawn. The window's font learns the
// characters a scene shows as they turn up and rebuilds its atlas at most twice a second, so
// a text that has just changed may still lack its glyphs for some frames: frames run until
// the atlas holds every character of those texts, then the next frame is written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "board_fixture.hpp"
#include "png_probe.hpp"

namespace kest::testing {

// What the object's elements write: a text, a button's label, a field's text and placeholder.
inline std::vector<std::string> textsOf(const engine::SceneObject& object) {
    std::vector<std::string> texts;
    if (auto* t = object.get<engine::Text>()) texts.push_back(t->text);
    if (auto* b = object.get<engine::Button>()) texts.push_back(b->label);
    if (auto* f = object.get<engine::InputField>()) texts.insert(texts.end(), {f->text, f->placeholder});
    return texts;
}

// The first character of `utf8` that the font keeps (16 bits, no control character) and has
// no glyph for yet; 0 when it has them all.
inline unsigned int missingGlyph(const ImFont& font, const std::string& utf8) {
    for (const char *s = utf8.data(), *end = s + utf8.size(); s < end;) {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, s, end);
        if (used <= 0) break;
        s += used;
        if (c >= 0x20 && c <= 0xFFFF && !font.FindGlyphNoFallback(ImWchar(c))) return c;
    }
    return 0;
}

// Frames until the window's font can draw the texts of the objects named, then the next frame
// written to `file` under the test's temporary folder and read back. Nothing, with a failure,
// when the font has not learnt them within a few seconds.
inline std::optional<PngProbe> screenshotOnceDrawn(engine::World& world, render::SceneWindow& window, const std::string& file,
                                                   std::initializer_list<const char*> objects) {
    auto lacking = [&]() -> std::string {
        const ImFont& font = *ImGui::GetIO().Fonts->Fonts[0];  // the main face comes first in the atlas
        for (const char* name : objects) {
            const engine::SceneObject* o = world.find(name);
            if (!o) return std::string(name) + " (no such object)";
            for (const std::string& text : textsOf(*o))
                if (missingGlyph(font, text)) return std::string(name) + ": " + text;
        }
        return {};
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (runFrames(world, window, 1); !lacking().empty(); runFrames(world, window, 1)) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the font never learnt the characters of " << lacking();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    window.handleEvents();
    world.step(1.f / 60);
    window.draw();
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
