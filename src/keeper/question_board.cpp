/*
 * Runs one question board from its arrival to its removal. Awake notes the direction it comes from
 * and wires its controls, SetQuestion fills and shows the controls that the question's kind needs,
 * and SendAnswer turns their state into a string for the object tagged surveyManager. The keeper's
 * side reaches the board by message name through the table in messages. FlyIn and FlyAway each
 * start a task that moves the board a step per frame, and both use the direction stored by Awake
 * to tell when they have arrived. Once leaving_ is set, the board sends no more answers and
 * currentBoard passes over it.
 */
#include "keeper/question_board.hpp"

#include <cstdio>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "helpers/scene_parts.hpp"
#include "keeper/board_text.hpp"

namespace kest::keeper {

using engine::Vec3;
using helpers::hide;
using helpers::setText;
using helpers::show;
using net::QuestionKind;

namespace {

constexpr Vec3 kRestingPlace{0, 0, 0.6f};
constexpr Vec3 kEndPosition{3, 0, 0.6f};

std::string vectorText(const Vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return text;
}

}  // namespace

void QuestionBoard::Awake() {
    const Vec3 offset = object().position() - kRestingPlace;
    // Has to be taken while the board still stands at its starting place, since both flights
    // compare their direction with it later.
    centerDirec = offset.normalized();
    logLine("centerDirec " + vectorText(offset));
    // All input parts start hidden; SetQuestion shows just those that suit the question, and
    // SetError brings up the error text.
    for (auto* part : {&txtError, &inputField, &dropdown, &dropdown2}) hide(*part);

    // The controls of a copy call the copy, not the template they were made from.
    auto self = object().ref<QuestionBoard>();
    if (auto* first = list(dropdown))
        first->onChanged = [self](int) {
            if (auto* b = self.get()) b->OnDropDownChanged();
        };
    if (auto* submit = submitControl ? submitControl->get<engine::Button>() : nullptr)
        submit->onClick = [self] {
            if (auto* b = self.get()) b->SendAnswer();
        };
}

// Gives null both for an unset holder and for one without a Dropdown, so callers need a single
// check.
engine::Dropdown* QuestionBoard::list(const engine::Ref<engine::SceneObject>& holder) const {
    return holder ? holder->get<engine::Dropdown>() : nullptr;
}

void QuestionBoard::SetQuestion(net::missionKeeperContent q) {
    const std::string question = trimmed(q.question);
    logLine("question " + question);
    setText(txtQeustion, question);
    for (auto& option : q.options) option = trimmed(option);
    // q is moved from here on, so the rest reads the stored copy, which OnDropDownChanged and
    // SendAnswer also use later.
    kpr_content = std::move(q);
    const auto& content = *kpr_content;

    engine::Dropdown* first = list(dropdown);
    auto fillFirst = [&](bool mainPartsOnly) {
        if (!first) return;
        for (const auto& option : content.options)
            first->options.push_back(mainPartsOnly ? splitAll(option, '/').front() : option);
        show(dropdown);
    };
    switch (content.type.kind()) {
        case QuestionKind::List:
            fillFirst(false);
            if (first) first->value = 0;
            break;
        case QuestionKind::Nested:
            fillFirst(true);
            if (first) first->value = 0;
            // Called directly so that the second list is filled before the user touches the first.
            // The value must be set by then, as it picks the option to split.
            OnDropDownChanged();
            break;
        case QuestionKind::Single:
        case QuestionKind::Multiple:
        case QuestionKind::Question: fillFirst(false); break;
        case QuestionKind::Blank: show(inputField); break;
        case QuestionKind::Unknown: break;
    }
}

void QuestionBoard::OnDropDownChanged() {
    if (!kpr_content || kpr_content->type != QuestionKind::Nested) return;
    engine::Dropdown* second = list(dropdown2);
    engine::Dropdown* first = list(dropdown);
    if (!second || !first) return;
    // Hidden and emptied before the range check, so that a bad position cannot leave the previous
    // option's parts on screen.
    hide(dropdown2);
    second->options.clear();
    const auto& options = kpr_content->options;
    if (first->value < 0 || std::size_t(first->value) >= options.size()) {
        logError("QuestionBoard: no option at the list's position " + std::to_string(first->value) + "; the second list stays empty");
        return;
    }
    auto parts = splitAll(options[std::size_t(first->value)], '/');
    // "Fruit/Apple/Pear" gives the second list Apple and Pear; its first part is already the entry
    // in the first list.
    second->options.assign(parts.begin() + 1, parts.end());
    second->value = 0;
    show(dropdown2);
}

void QuestionBoard::SendAnswer() {
    if (leaving_ || !kpr_content) return;  // a board on its way out no longer answers
    auto entryText = [](const engine::Dropdown* d) {
        if (!d || d->value < 0 || std::size_t(d->value) >= d->options.size()) return std::string();
        return trimmed(d->options[std::size_t(d->value)]);
    };
    std::string answer;
    switch (kpr_content->type.kind()) {
        case QuestionKind::List:
        case QuestionKind::Single:
        case QuestionKind::Multiple:
        case QuestionKind::Question: {
            const engine::Dropdown* first = list(dropdown);
            // The answer is a position counted from 1, not the option's text: value 2 is sent as
            // "3".
            answer = std::to_string((first ? first->value : 0) + 1);
            break;
        }
        // Nested questions answer by text instead: Fruit with Pear is sent as "Fruit/Pear".
        case QuestionKind::Nested:
            // A main option without "/" leaves the second list empty: its part is then empty.
            answer = entryText(list(dropdown)) + "/" + entryText(list(dropdown2));
            break;
        case QuestionKind::Blank: {
            const auto* field = inputField ? inputField->get<engine::InputField>() : nullptr;
            if (field) answer = field->text;
            break;
        }
        case QuestionKind::Unknown: break;
    }
    auto keepers = world().findWithTag("surveyManager");
    if (keepers.empty()) {
        logError("QuestionBoard: no object tagged surveyManager; the answer is dropped");
        return;
    }
    // Going by tag and message name keeps the board independent of which keeper class is asking.
    keepers.front()->send("GetAnswer", answer);
}

void QuestionBoard::SetError(std::string error) {
    logLine("get err: " + error);
    if (auto* holder = txtError.get()) {
        if (auto* text = holder->get<engine::Text>()) text->text = error;
        holder->setActive(true);
    }
}

void QuestionBoard::FlyIn() { object().start(FlyInTask()); }

void QuestionBoard::FlyAway() {
    // Set before the task starts, so a second press during the flight is already ignored.
    leaving_ = true;
    // Shown as no longer pressable; the window's keys also leave a board that goes away.
    if (auto* submit = submitControl ? submitControl->get<engine::Button>() : nullptr) submit->interactable = false;
    object().start(FlyAwayTask());
}

engine::Task<> QuestionBoard::FlyInTask() {
    for (;;) {
        // d points from the centre to the board. A board starting on the left has d = (-1, 0, 0)
        // and moves right; once it passes the centre, d turns to (1, 0, 0), no longer matches
        // centerDirec, and the loop ends.
        const Vec3 d = (object().position() - centerPos).normalized();
        if (!d.approxEquals(centerDirec)) break;  // reached or passed the centre
        object().translate(-d * (movementSpeed * world().deltaTime()));
        co_await engine::nextFrame();
    }
    // A step can overshoot by up to one frame's travel; this puts the board exactly on the centre.
    object().setPosition(centerPos);
}

engine::Task<> QuestionBoard::FlyAwayTask() {
    for (;;) {
        // The same test against the far end, at twice the speed: a board that came from the left
        // keeps (-1, 0, 0) until it passes kEndPosition. This relies on start, centre and end
        // lying on one line.
        const Vec3 d = (object().position() - kEndPosition).normalized();
        // Removed at the end of this frame, which also ends the task.
        if (!d.approxEquals(centerDirec) && !object().destroyPending()) world().destroy(object());
        object().translate(-d * (movementSpeed * 2 * world().deltaTime()));
        co_await engine::nextFrame();
    }
}

// The names by which send reaches this class; a method missing here cannot be called by message.
// The table is built once and shared by every board.
const engine::MessageTable* QuestionBoard::messages() const {
    using engine::handler;
    static const auto table = engine::MessageTable::of<QuestionBoard>({
        {"SetQuestion", handler(&QuestionBoard::SetQuestion)},
        {"SetError", handler(&QuestionBoard::SetError)},
        {"FlyIn", handler(&QuestionBoard::FlyIn)},
        {"FlyAway", handler(&QuestionBoard::FlyAway)},
    });
    return &table;
}

// Points a copy's references at its own parts. A new reference to a part of the board belongs in
// this list as well, or the copy would go on using the template's.
void QuestionBoard::remap(const engine::CopyRemap& m) {
    m(txtError);
    m(txtQeustion);
    m(dropdown);
    m(dropdown2);
    m(inputField);
    m(submitControl);
}

// While one board flies out and the next flies in, both exist; skipping the leaving one yields the
// board that can still answer, or null if there is none. Among several, the last one listed wins.
QuestionBoard* currentBoard(engine::World& world) {
    QuestionBoard* newest = nullptr;
    for (QuestionBoard* b : world.findBehaviours<QuestionBoard>())
        if (!b->leaving() && !b->object().destroyPending()) newest = b;
    return newest;
}

}  // namespace kest::keeper
