/*
 * Rebuilds the notice every frame from the number of requests waiting and writes it only when it
 * changed.
 */
#include "helpers/outbox_notice.hpp"

#include "net/requests.hpp"

namespace kest::helpers {

std::string outboxNoticeText(int waiting) {
    // A negative count reads as none.
    if (waiting <= 0) return {};
    return std::to_string(waiting) + " 筆結果等待上傳，網路恢復後自動送出";
}

void OutboxNotice::Update() {
    auto* text = object().get<engine::Text>();
    if (!text) return;
    std::string shown = outboxNoticeText(net::Requests::Instance(world()).waiting());
    if (text->text != shown) text->text = std::move(shown);
}

}  // namespace kest::helpers
