/*
 * Runs the part of a question scene that does not depend on how answers are judged. Start restores
 * the mission picture and level panel, then either skips to the reward or hands over to the
 * derived class's begin. From there the derived class calls showQuestion, which makes a new board
 * for questionIdx and points questionBoard at it, and tellBoard sends to that board.
 */
#include "keeper/board_keeper.hpp"

#include "engine/log.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "keeper/board_text.hpp"
#include "net/record_writer.hpp"

namespace kest::keeper {

using flow::GameManager;

namespace {
const std::vector<net::missionKeeper> kNoKeepers;
const std::string kEmptyForbidden = "必須輸入答案“";
}  // namespace

void BoardKeeper::Start() {
    GameManager& gm = GameManager::Instance(world());
    if (gm.msnBgImage)
        if (auto* panel = world().find("MissionPanel"))
            if (auto* image = panel->get<engine::Image>()) image->picture = gm.msnBgImage;
    showLevelPanel(world());
    if (keeper().size() < 2) {
        // Entry 0 only chooses this scene: with nothing to ask the mission goes on to its result.
        logLine("keeper: the mission has no question; on to the reward");
        gm.SelectReward();
        return;
    }
    begin();
}

// Returns a reference, so the fallback has to be an object that outlives the call, not a
// temporary.
const std::vector<net::missionKeeper>& BoardKeeper::keeper() const {
    auto* gm = GameManager::Existing(world());
    return gm && gm->msnInfo ? gm->msnInfo->keeper : kNoKeepers;
}

void BoardKeeper::showQuestion(const std::optional<std::string>& err, ContentLog contentLog) {
    engine::SceneObject* templ = qBoard.get();
    if (!templ) {
        logError("keeper: no board template in this scene; the question is not shown");
        return;
    }
    auto& board = world().instantiate(*templ, {-3, 0, 0.6f}, {});
    board.setActive(true);
    // Must come before the messages below, since tellBoard sends to whatever questionBoard refers
    // to.
    questionBoard = board.self();
    if (err) tellBoard("SetError", *err);
    // at() throws when questionIdx is past the last entry, so callers check the size before they
    // advance.
    const auto& content = keeper().at(std::size_t(questionIdx)).kpr_content;
    if (contentLog == ContentLog::On) logLine("KPR_CONTENT: " + net::writeRecord(content));
    tellBoard("SetQuestion", content);
    tellBoard("FlyIn", questionIdx);
}

bool BoardKeeper::refuseEmpty(const std::string& answer) {
    // Blanks alone count as empty. The answer is refused only when skip is exactly "false"; any
    // other value lets it pass.
    if (!trimmed(answer).empty() || keeper().at(std::size_t(questionIdx)).kpr_content.skip != "false") return false;
    tellBoard("SetError", kEmptyForbidden);
    return true;
}

void BoardKeeper::tellBoard(const char* message, const engine::Arg& arg) {
    if (auto* board = questionBoard.get()) board->send(message, arg);
    else logError(std::string("keeper: no board for ") + message);
}

}  // namespace kest::keeper
