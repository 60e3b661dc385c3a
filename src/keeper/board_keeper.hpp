#pragma once
// What the quiz and the survey share: the scene start (mission picture, level panel), one new
// board per question, and the rule that an empty answer may be forbidden.
#include <optional>
#include <string>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "hex/level_panels.hpp"
#include "net/records.hpp"

namespace kest::keeper {

class BoardKeeper : public engine::Behaviour, public hex::LevelPanels {
public:
    engine::Ref<engine::SceneObject> qBoard;         // the board template, from the scene
    engine::Ref<engine::SceneObject> questionBoard;  // the board of the current question
    std::int32_t questionIdx = 1;

    void Start() override;
    virtual void GetAnswer(std::string answer) = 0;

protected:
    enum class ContentLog { Off, On };
    // Shows keeper[questionIdx] on a new board, with `err` in its message line when given.
    void showQuestion(const std::optional<std::string>& err, ContentLog contentLog);
    // The mission's keeper entries (none when no mission is selected).
    const std::vector<net::missionKeeper>& keeper() const;
    // True (and the board says so) when the answer is empty while the question forbids it.
    bool refuseEmpty(const std::string& answer);
    void tellBoard(const char* message, const engine::Arg& arg = {});
    virtual void begin() = 0;  // after the common scene start, with at least one question
};

// The concrete keepers' cloning and message table.
template <class Derived>
class BoardKeeperOf : public BoardKeeper {
public:
    std::unique_ptr<engine::Behaviour> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    const engine::MessageTable* messages() const override {
        static const auto table =
            engine::MessageTable::of<Derived>({{"GetAnswer", engine::handler(&Derived::GetAnswer)}});
        return &table;
    }
};

}  // namespace kest::keeper
