/*
 * Turns a pointer release into an "FbLogin" message; without a target nothing happens.
 */
#include "flow/fb_logo_action.hpp"

namespace kest::flow {

void FbLogoAction::OnPointerUp() {
    if (auto* target = loginHandler.get()) target->send("FbLogin");
}

}  // namespace kest::flow
