// The keyboard's focus over a screen of controls, a board of questions and tiles: the Tab
// order, pressing, the arrow keys and the way back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world.hpp"
#include "support/keys.hpp"

namespace kest::engine {
namespace {

using testing::focusedName;
using testing::pressKeys;

// The second field set to true makes Tab step backwards.
constexpr KeyPress kTab{Key::Tab}, kBackTab{Key::Tab, true}, kEnter{Key::Enter}, kSpace{Key::Space}, kEscape{Key::Escape},
    kUp{Key::Up}, kDown{Key::Down}, kLeft{Key::Left}, kRight{Key::Right};

// Records its object's name when pressed. The pressed pointer must be set before any key can reach
// the tile, since Press() uses it unchecked; tile() does so.
struct Tile : BehaviourOf<Tile>, Pressable {
    std::vector<std::string>* pressed = nullptr;
    bool back = false;
    void Press() override { pressed->push_back(object().name); }
    bool GoesBack() const override { return back; }
};

class KeyboardFocusTest : public ::testing::Test {
protected:
    World world;
    std::vector<std::string> pressed;

    Button& button(const std::string& name, UiRect rect, SceneObject* parent = nullptr) {
        auto& b = world.create(name, parent).add<Button>();
        b.rect = rect;
        // The name is captured by copy, since the parameter is a reference that may be gone by the
        // time of the click. The fixture is captured by pointer, and its list keeps the order of
        // presses across buttons, tiles and lists.
        b.onClick = [this, name] { pressed.push_back(name); };
        return b;
    }
    Tile& tile(const std::string& name, Vec3 at, bool back = false) {
        auto& o = world.create(name);
        o.localPosition = at;
        auto& t = o.add<Tile>();
        t.pressed = &pressed;
        t.back = back;
        return t;
    }
    // A board of world controls under one root: a list and its button.
    Dropdown& board(const std::string& name) {
        auto& root = world.create(name);
        auto& list = world.create(name + "List", &root).add<Dropdown>();
        list.space = Space::World;
        list.options = {"A", "B", "C"};
        // A change is recorded with its new value, such as "QuizList=1", so a test can tell it
        // from a press of the button.
        list.onChanged = [this, name](int v) { pressed.push_back(name + "List=" + std::to_string(v)); };
        button(name + "Submit", {}, &root).space = Space::World;
        return list;
    }
    // Notes the focus after each press, so the first entry is where the first Tab lands. The focus
    // stays in the world between calls, and a later call goes on from there.
    std::vector<std::string> tabOrder(int presses) {
        std::vector<std::string> order;
        for (int i = 0; i < presses; ++i) {
            pressKeys(world, {kTab});
            order.push_back(focusedName(world));
        }
        return order;
    }
};

TEST_F(KeyboardFocusTest, TabGoesThroughTheBoardTheTilesThenTheScreenInReadingOrderAndWrapsAround) {
    button("Right", {0.6f, 0.8f, 0.3f, 0.1f});
    button("Top", {0.1f, 0.05f, 0.2f, 0.05f});
    button("Left", {0.1f, 0.8f, 0.3f, 0.1f});
    button("Disabled", {0.1f, 0.5f, 0.3f, 0.1f}).interactable = false;
    button("Hidden", {0.1f, 0.6f, 0.3f, 0.1f}).object().setActive(false);
    tile("Tile1", {0, 0, 0});
    board("Quiz");
    world.step(1.f / 60);

    // On the screen the height decides first: Top at 0.05 comes before the two at 0.8, of which
    // Left at x 0.1 precedes Right at 0.6. Disabled and Hidden would stand between them by height
    // but are passed over. The seventh press is back at the start.
    EXPECT_EQ(tabOrder(7), (std::vector<std::string>{"QuizList", "QuizSubmit", "Tile1", "Top", "Left", "Right", "QuizList"}));
    // Going back from QuizList wraps to Right, and the second press reaches Left.
    pressKeys(world, {kBackTab, kBackTab});
    EXPECT_EQ(focusedName(world), "Left");
    EXPECT_TRUE(pressed.empty()) << "moving presses nothing";
}

TEST_F(KeyboardFocusTest, OnlyTheNewestBoardWithAButtonToPressAndAnOpenMenuTakeKeys) {
    board("Leaving");
    board("Arriving");
    // Only the button is switched off, yet the board's list drops out of the Tab order with it.
    world.find("LeavingSubmit")->get<Button>()->interactable = false;  // on its way out
    auto& menu = world.create("UserMenu");
    auto& open = menu.add<Animator>();
    button("QuitMenu", {0.2f, 0.5f, 0.6f, 0.06f}, &menu);
    world.step(1.f / 60);

    EXPECT_EQ(tabOrder(2), (std::vector<std::string>{"ArrivingList", "ArrivingSubmit"}));
    // The Animator's "Open" value is what makes the menu count as open. Until it is set the two
    // Tabs stay on the arriving board; afterwards the next one goes to the menu's button, wherever
    // the focus was.
    open.setBool("Open", true);
    EXPECT_EQ(tabOrder(1), (std::vector<std::string>{"QuitMenu"}));
}

TEST_F(KeyboardFocusTest, EnterAndSpacePressTheFocusAndEnterAloneSendsTheBoard) {
    board("Quiz");
    button("Member", {0.5f, 0.9f, 0.3f, 0.1f});
    world.step(1.f / 60);

    pressKeys(world, {kSpace});
    EXPECT_TRUE(pressed.empty()) << "Space presses only what has the focus";
    // Nothing has the focus here, so Enter goes to the board's button.
    pressKeys(world, {kEnter});
    EXPECT_EQ(pressed, (std::vector<std::string>{"QuizSubmit"}));
    // Going back from no focus lands on the last control, Member. Enter then presses Member as
    // Space did, since a focused control comes before the board's button.
    pressKeys(world, {kBackTab, kSpace, kEnter});
    EXPECT_EQ(pressed, (std::vector<std::string>{"QuizSubmit", "Member", "Member"}));
}

TEST_F(KeyboardFocusTest, ArrowsChangeTheListMoveBetweenTilesByPlaceAndElsewhereMoveOn) {
    auto& list = board("Quiz");
    world.step(1.f / 60);
    // The value goes 0, 1, 2, stays at 2 for the third Down as there are three entries, and
    // returns to 1. The press that changes nothing reports nothing, hence three records for four
    // keys.
    pressKeys(world, {kDown, kDown, kDown, kUp});
    EXPECT_EQ(list.value, 1) << "the board's first list, kept within its entries";
    EXPECT_EQ(pressed, (std::vector<std::string>{"QuizList=1", "QuizList=2", "QuizList=1"}));
    world.destroy(*world.find("Quiz"));
    // The board goes only at the end of a frame, so this step must come before the tiles are
    // tried; a board still there would take the arrow keys for its list.
    world.step(1.f / 60);

    // A honeycomb seen from the front: +x to the right, +z up the screen.
    tile("Centre", {0, 0, 0});
    // East is a little up and North a little to the right, so a tile need not lie exactly along
    // the arrow's direction to be reached.
    tile("East", {1, 0, 0.1f});
    tile("North", {0.1f, 0, 1});
    tile("FarEast", {2, 0, 0});
    button("Menu", {0.8f, 0.02f, 0.2f, 0.05f});
    world.step(1.f / 60);
    EXPECT_EQ(focusedName(world), "") << "the focus left with the board";
    pressKeys(world, {kTab});
    EXPECT_EQ(focusedName(world), "Centre");
    pressKeys(world, {kRight});
    EXPECT_EQ(focusedName(world), "East");
    pressKeys(world, {kRight});
    EXPECT_EQ(focusedName(world), "FarEast");
    pressKeys(world, {kRight});
    EXPECT_EQ(focusedName(world), "FarEast") << "nothing further that way";
    // The way leads from FarEast over East to Centre, and up from there to North.
    pressKeys(world, {kLeft, kLeft, kUp});
    EXPECT_EQ(focusedName(world), "North");
    pressKeys(world, {kEnter});
    EXPECT_EQ(pressed.back(), "North");
    // Tab does not go by place: two presses from North reach Menu, which fits the order in which
    // the tiles were created, with only FarEast after North.
    pressKeys(world, {kTab, kTab});
    EXPECT_EQ(focusedName(world), "Menu");
    pressKeys(world, {kDown});
    EXPECT_EQ(focusedName(world), "Centre") << "from a screen control the arrows go on in Tab order";
}

TEST_F(KeyboardFocusTest, EscapeClosesTheOpenMenuElseGoesBackByTheScreensControlElseByTheBackTile) {
    tile("BackTile", {0, 0, 0}, true);
    tile("Mission", {1, 0, 0});
    world.step(1.f / 60);
    pressKeys(world, {kEscape});
    EXPECT_EQ(pressed, (std::vector<std::string>{"BackTile"}));

    button("BackButton", {0.04f, 0.04f, 0.22f, 0.06f});
    auto& menu = world.create("UserMenu");
    menu.add<Animator>().setBool("Open", true);
    button("QuitMenu", {0.2f, 0.5f, 0.6f, 0.06f}, &menu);
    world.step(1.f / 60);
    pressKeys(world, {kEscape});
    // Pressing QuitMenu only records its name, so the menu has to be closed by hand before the
    // second Escape can reach BackButton.
    menu.get<Animator>()->setBool("Open", false);
    pressKeys(world, {kEscape});
    EXPECT_EQ(pressed, (std::vector<std::string>{"BackTile", "QuitMenu", "BackButton"}));
}

}  // namespace
}  // namespace kest::engine
