#pragma once
// GTK on the frame loop's thread: started when first needed, its main context run once per
// frame, so that GTK's and WebKit's callbacks arrive on the frame loop.
namespace kest::backends::gtk {

// Starts GTK the first time; false (and logged once) when there is no display to start on.
// Frame loop thread only.
bool start();
bool started();

// Dispatches what is due in GTK's main context without waiting, at most 200 sources, so
// that a busy page cannot hold up a frame. Nothing before start().
void iterate();

}  // namespace kest::backends::gtk
