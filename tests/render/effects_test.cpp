// The window's own animation: particle effects and characters that turn up later.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "board_fixture.hpp"
#include "drawn_screenshot.hpp"
#include "png_probe.hpp"
#include "render/scene_window.hpp"

namespace kest::testing {
namespace {

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads the driver choice from the environment when its video starts, so it has to be
        // made before open().
        chooseVideo(false);
        world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    }
    void open() {
        window = render::SceneWindow::open(world, {});
        ASSERT_TRUE(window);
    }
    void frames(int n) { runFrames(world, *window, n); }
    // Declared before window and so destroyed after it; the window draws this world without being
    // handed it again.
    engine::World world;
    std::unique_ptr<render::SceneWindow> window;
};

TEST_F(EffectsTest, EmittersKeepTheirParticlesWithinTheirMaximumAndLoseThemWithTheEmitter) {
    struct Case {
        engine::ParticleStyle style;
        int max;
    };
    const Case cases[] = {{engine::ParticleStyle::Fireworks, 30}, {engine::ParticleStyle::Stars, 50}, {engine::ParticleStyle::Sparkle, 20}};
    std::vector<engine::SceneObject*> emitters;
    for (const Case& c : cases) {
        auto& o = world.create("effect");
        auto& e = o.add<engine::ParticleEmitter>();
        e.style = c.style;
        e.maxParticles = c.max;
        emitters.push_back(&o);
    }
    open();
    frames(60);
    // The maxima add up to 30 + 50 + 20 = 100, and only that sum is checked; more than 30 is
    // beyond what the fireworks alone may have.
    EXPECT_GT(window->liveParticles(), 30u);
    EXPECT_LE(window->liveParticles(), 100u);
    for (auto* o : emitters) world.destroy(*o);
    frames(2);
    EXPECT_EQ(window->liveParticles(), 0u);
}

TEST_F(EffectsTest, CharactersShownLaterAreDrawnCompleteInTheFirstFrameTheyShow) {
    auto& later = addScreenText(world, {0.05f, 0.3f, 0.9f, 0.06f}, "A");
    later.object().name = "later";
    auto& lacking = addScreenText(world, {0.05f, 0.5f, 0.9f, 0.06f}, "\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD");
    open();
    frames(2);
    // Looks a text up by its exact string in the last frame's record; one that was not drawn adds
    // a failure, so the false returned for it cannot pass for a complete text.
    auto marked = [&](const std::string& text) {
        for (const render::DrawnText& t : window->drawnTexts().texts())
            if (t.text == text) return t.missingGlyph;
        ADD_FAILURE() << "not drawn: " << text;
        return false;
    };
    EXPECT_TRUE(marked(lacking.text));  // the record tells a character no face has
    // Hidden first, since screenshotOfNextFrame fails on each text drawn with the replacement
    // mark.
    lacking.object().setActive(false);
    later.text = "新任務出現";
    auto png = screenshotOfNextFrame(world, *window, "render_later_glyphs.png", {"later"});
    ASSERT_TRUE(png);
    EXPECT_FALSE(marked(later.text));
    // The rect of "later" in pixels: 0.05 × 540 = 27, 0.3 × 960 = 288, 0.9 × 540 = 486, and 0.06 ×
    // 960 = 57.6, cut to 57.
    const PixelRect shown{27, 288, 486, 57};
    EXPECT_GT(png->inkPixels(shown, {0, 0, 0}), 400);
}

TEST_F(EffectsTest, DropdownsAndTextFieldsDrawInTheirBoxes) {
    auto& dropdown = world.create("city").add<engine::Dropdown>();
    dropdown.rect = {0.1f, 0.2f, 0.8f, 0.06f};
    dropdown.options = {"台北", "台中", "高雄"};
    dropdown.value = 1;
    auto& field = world.create("answer").add<engine::InputField>();
    field.rect = {0.1f, 0.4f, 0.8f, 0.06f};
    field.placeholder = "請輸入答案";
    open();
    frames(2);
    const auto path = (std::filesystem::path(::testing::TempDir()) / "render_widgets.png").string();
    ASSERT_TRUE(window->saveScreenshot(path));
    auto png = PngProbe::read(path);
    ASSERT_TRUE(png);
    // Taken from the rects in the same way, as 0.2 × 960 = 192; the rows of between, 280 to 336,
    // lie in the gap after the dropdown ends near 250 and before the field starts at 384.
    const PixelRect dropdownBox{54, 192, 432, 57}, fieldBox{54, 384, 432, 57}, between{54, 280, 432, 57};
    EXPECT_GT(png->inkPixels(dropdownBox, {0, 0, 0}, 20), 432 * 57 / 2);  // the widget's frame fills it
    EXPECT_GT(png->inkPixels(fieldBox, {0, 0, 0}, 20), 432 * 57 / 2);
    EXPECT_EQ(png->inkPixels(between, {0, 0, 0}, 20), 0);
}

}  // namespace
}  // namespace kest::testing
