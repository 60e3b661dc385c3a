#include "scenes/keeper_scenes.hpp"

#include "flow/game_manager.hpp"
#include "keeper/keeper_question_manager.hpp"
#include "keeper/keeper_survey_manager.hpp"
#include "keeper/mark_shake.hpp"
#include "keeper/question_board.hpp"
#include "helpers/picture_resource.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

using engine::SceneObject;
using engine::Vec3;

namespace {

// The view looks down at the board from a slant; moving along this direction keeps a part at
// the board's depth while it goes up the screen.
constexpr Vec3 kScreenUp{0, 0.61f, 0.79f};
constexpr Vec3 kBehind{0, -0.79f, 0.61f};  // away from the viewer, for the panel's plate

// A part of the board template at `up` units above its centre and `right` units to the right.
template <class E>
E& boardPart(engine::World& world, SceneObject& board, const char* name, float up, float right, float height,
             float aspect) {
    SceneObject& holder = world.createTemplate(name);
    holder.setParent(&board);
    holder.localPosition = kScreenUp * up + Vec3{right, 0, 0};
    auto& e = holder.add<E>();
    e.space = engine::Space::World;
    e.worldSize = height;
    e.rect = {0, 0, aspect, 1};
    return e;
}

SceneObject& boardTemplate(engine::World& world) {
    if (SceneObject* existing = world.findTemplate("QuestionBoard")) return *existing;
    SceneObject& board = world.createTemplate("QuestionBoard");
    auto& qb = board.add<keeper::QuestionBoard>();

    auto& plate = boardPart<engine::Image>(world, board, "Plate", 0, 0, 3.1f, 0.9f);
    plate.object().localPosition = kBehind * 0.1f;
    plate.color = {0.12f, 0.16f, 0.28f, 0.92f};

    auto& question = boardPart<engine::Text>(world, board, "Question", 1.05f, 0, 0.9f, 2.6f / 0.9f);
    question.fontSize = 0.2f;
    qb.txtQeustion = question.object().ref<engine::Text>();

    auto& error = boardPart<engine::Text>(world, board, "ErrorText", 0.45f, 0, 0.3f, 2.6f / 0.3f);
    error.fontSize = 0.6f;
    error.color = {1, 0.85f, 0.4f, 1};
    qb.txtError = error.object().self();

    qb.dropdown = boardPart<engine::Dropdown>(world, board, "Dropdown", 0, 0, 0.3f, 8).object().self();
    qb.dropdown2 = boardPart<engine::Dropdown>(world, board, "Dropdown2", -0.42f, 0, 0.3f, 8).object().self();
    auto& field = boardPart<engine::InputField>(world, board, "InputField", 0, 0, 0.3f, 8);
    field.placeholder = "請輸入答案";
    qb.inputField = field.object().self();

    auto& submit = boardPart<engine::Button>(world, board, "SubmitButton", -1.05f, 0, 0.34f, 3.2f);
    submit.label = "送出";
    qb.submitControl = submit.object().self();
    board.setActive(false);
    return board;
}

// What both keeper scenes hold around their boards; returns the manager's object.
template <class Manager>
Manager& keeperScene(engine::World& world, const char* title) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.08f, 0.1f, 0.16f, 1};
    background(world, "MissionPanel", {1, 1, 1, 0.35f}).picture = helpers::loadPictureResource(world, "pictures/home_bg");
    screenText(world, "Title", title, {0.05f, 0.1f, 0.9f, 0.06f}, 0.04f);
    // Back to the activity's board; the mission stays open, to be played again from its tile.
    screenButton(world, "BackButton", "返回", {0.04f, 0.04f, 0.22f, 0.06f},
                 [&world] { flow::GameManager::Instance(world).SelectActivity(); });

    auto& holder = world.create("KeeperManager");
    holder.tag = "surveyManager";
    auto& manager = holder.add<Manager>();
    manager.qBoard = boardTemplate(world).self();
    levelBadges(world, {&manager.Panel0, &manager.Panel1, &manager.Panel2, &manager.Panel3, &manager.Panel4, &manager.Panel5});
    return manager;
}

}  // namespace

void buildQuestionScene(engine::World& world) {
    keeperScene<keeper::KeeperQuestionManager>(world, "問答");
    auto& marks = world.create("YesNoModel");
    marks.tag = "YesNoModel";
    marks.add<engine::Animator>();
    auto& cross = world.create("MarkNo", &marks).add<engine::Image>();
    cross.picture = helpers::loadPictureResource(world, "pictures/mark_no");
    cross.rect = {0.32f, 0.36f, 0.36f, 0.36f * 540 / 960};  // square in the portrait window
    cross.order = 30;
    marks.add<keeper::MarkShake>().mark = cross.object().ref<engine::Element>();
}

void buildSurveyScene(engine::World& world) {
    auto& manager = keeperScene<keeper::KeeperSurveyManager>(world, "問卷");
    auto& status = screenText(world, "UploadStatus", "", {0.05f, 0.45f, 0.9f, 0.08f}, 0.032f);
    status.object().setActive(false);
    manager.uploadStatus = status.object().ref<engine::Text>();
    outboxNotice(world, {0.05f, 0.53f, 0.9f, 0.03f});
    auto ref = manager.object().ref<keeper::KeeperSurveyManager>();
    auto& resend = screenButton(world, "ResendButton", "再送一次", {0.3f, 0.56f, 0.4f, 0.07f}, [ref] {
        if (auto* m = ref.get()) m->UploadData();
    });
    resend.object().setActive(false);
    manager.resendControl = resend.object().self();
}

}  // namespace kest::scenes
