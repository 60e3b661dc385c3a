// Read by the leak checker of sanitizer builds. libdbus, which SDL's video start-up opens
// for the session bus, keeps a buffer to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
