/*
 * Runs the quiz, where each answer must be right before the next question comes. begin shows
 * question 1, and GetAnswer then judges each answer: a refused or wrong one leaves the same board
 * up with a message, a right one moves on to a new board or, after the last, to the reward.
 */
#include "keeper/keeper_question_manager.hpp"

#include "engine/log.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"

namespace kest::keeper {

void KeeperQuestionManager::begin() {
    questionIdx = 1;
    SendQuestion();
}

void KeeperQuestionManager::SendQuestion(std::optional<std::string> err) { showQuestion(err, ContentLog::On); }

void KeeperQuestionManager::GetAnswer(std::string answer) {
    const auto& entry = keeper().at(std::size_t(questionIdx)).kpr_content;
    logLine("answer " + answer);
    logLine("expected ans " + entry.answer);
    if (refuseEmpty(answer)) return;
    // The comparison is exact, so " 2" does not match "2". "AllPass" accepts whatever refuseEmpty
    // let through.
    if (answer != entry.answer && entry.answer != "AllPass") {
        tellBoard("SetError", entry.incorrect_text);
        playMarkNo();
        return;
    }
    tellBoard("SetError", entry.correct_text);
    // Has to be sent before SendQuestion, which makes questionBoard refer to the next board.
    tellBoard("FlyAway", questionIdx);
    // Entry 0 is not a question: with three entries, question 1 leads to 2, and 2 leads to the
    // reward.
    if (std::size_t(questionIdx) + 1 < keeper().size()) {
        ++questionIdx;
        SendQuestion();
        return;
    }
    logLine("Success!");
    flow::GameManager::Instance(world()).SelectReward();
}

void KeeperQuestionManager::playMarkNo() {
    auto marks = world().findWithTag("YesNoModel");
    engine::Animator* anim = marks.empty() ? nullptr : marks.front()->getInChildren<engine::Animator>();
    if (!anim) {
        logError("keeper: no YesNoModel with an animation; the wrong answer shows only its text");
        return;
    }
    anim->play("MarkNo");
}

}  // namespace kest::keeper
