/*
 * Carries driver steps over to the question board now on screen. `typeStep` reads a raw script
 * line into a step, and `boardStep` looks the current board up afresh for each step, then sets its
 * field or list directly. A press is not done here: the control goes back to the caller as a
 * pointer. A missing board, control or list entry comes back as a failure text.
 */
#include "app/board_steps.hpp"

#include <algorithm>

#include "engine/elements.hpp"
#include "keeper/question_board.hpp"

namespace kest::app {

std::optional<DriverStep> typeStep(const std::string& line, int lineNumber) {
    std::string_view rest = line;
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);  // a line end, not text
    const auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    // The verb must end at a blank or at the end of the line, so "typed x" is not a type line.
    if (rest.substr(0, 4) != "type" || (rest.size() > 4 && rest[4] != ' ' && rest[4] != '\t')) return std::nullopt;
    // Removes the verb and one separator, so "type  hi" with two spaces keeps " hi". A bare "type"
    // has only 4 bytes; the min keeps the cut within them and the text is empty.
    rest.remove_prefix(std::min<std::size_t>(rest.size(), 5));
    return DriverStep{.verb = "type", .args = {std::string(rest)}, .line = lineNumber};
}

bool boardReady(engine::World& world) { return keeper::currentBoard(world) != nullptr; }

BoardStepOutcome boardStep(engine::World& world, const DriverStep& step) {
    keeper::QuestionBoard* board = keeper::currentBoard(world);
    if (!board) return {"no question board on screen"};
    if (step.verb == "type") {
        auto* field = board->inputField ? board->inputField->get<engine::InputField>() : nullptr;
        if (!field || !board->inputField->activeInHierarchy()) return {"the board shows no text field"};
        field->text = step.args.at(0);
        return {};
    }
    if (step.verb == "submit") {
        if (!board->submitControl) return {"the board has no submit control"};
        return {{}, board->submitControl.get()};
    }
    // Any verb other than type, submit and choose2 ends up at the first list.
    const bool second = step.verb == "choose2";
    const auto& holder = second ? board->dropdown2 : board->dropdown;
    auto* list = holder ? holder->get<engine::Dropdown>() : nullptr;
    if (!list || !holder->activeInHierarchy()) return {std::string("the board shows no ") + (second ? "second list" : "list")};
    const auto index = static_cast<std::size_t>(number(step, 0, 0));
    // An empty list refuses even index 0.
    if (index >= list->options.size())
        return {"no entry " + step.args.at(0) + " in a list of " + std::to_string(list->options.size())};
    if (list->value != int(index)) {  // as in the window, choosing the shown entry changes nothing
        // The value is stored before the handler runs, so a handler that reads the list finds the
        // new entry.
        list->value = int(index);
        if (list->onChanged) list->onChanged(int(index));
    }
    return {};
}

}  // namespace kest::app
