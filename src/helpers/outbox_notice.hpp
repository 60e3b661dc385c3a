#pragma once
// A text that says how many results wait to be uploaded, and is empty when none do.
#include "engine/elements.hpp"

namespace kest::helpers {

class OutboxNotice : public engine::BehaviourOf<OutboxNotice> {
public:
    void Update() override;
};

// "2 筆結果等待上傳，網路恢復後自動送出"; empty for none.
std::string outboxNoticeText(int waiting);

}  // namespace kest::helpers
