#pragma once
// GTK, fontconfig and WebKit keep caches until the process ends: LeakSanitizer is told to let
// them be. Included by one file of each test program that runs GTK.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libfontconfig.so\n"
           "leak:libwebkit2gtk-4.1.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libpango\nleak:libcairo.so\n"
           "leak:libharfbuzz.so\nleak:libX11.so\nleak:libdbus-1.so\nleak:libgio-2.0.so\nleak:libatk\n";
}
