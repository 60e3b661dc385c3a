#pragma once
// The quiz: asks the mission's keeper entries 1 … n−1 one board at a time; a wrong answer
// keeps the board (with the entry's incorrect text and the "MarkNo" cross), a right one sends
// it away and brings the next; after the last the mission goes on to its reward.
#include "keeper/board_keeper.hpp"

namespace kest::keeper {

class KeeperQuestionManager : public BoardKeeperOf<KeeperQuestionManager> {
public:
    void SendQuestion(std::optional<std::string> err = std::nullopt);
    void GetAnswer(std::string answer) override;

protected:
    void begin() override;

private:
    void playMarkNo();
};

}  // namespace kest::keeper
