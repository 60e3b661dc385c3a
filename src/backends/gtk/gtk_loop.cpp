/*
 * Tries to start GTK at the first start() and keeps the outcome, so a missing display is not tried
 * again; iterate() does nothing until a start has succeeded.
 */
#include "backends/gtk/gtk_loop.hpp"

#include <gtk/gtk.h>

#include "engine/log.hpp"

namespace kest::backends::gtk {

namespace {
enum class State { NotTried, Running, NoDisplay };
State state = State::NotTried;
}  // namespace

bool start() {
    if (state == State::NotTried) {
        state = gtk_init_check(nullptr, nullptr) ? State::Running : State::NoDisplay;
        if (state == State::NoDisplay) logError("gtk: no display to start on; file choosers and web views stay closed");
    }
    return state == State::Running;
}

bool started() { return state == State::Running; }

void iterate() {
    if (state != State::Running) return;
    // Ends early once an iteration dispatches nothing, as FALSE forbids waiting.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

}  // namespace kest::backends::gtk
