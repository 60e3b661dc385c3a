// Read by the leak checker of sanitizer builds, in the programs that play clips. GStreamer's
// playbin leaves a few of its own allocations behind when a pipeline that failed is disposed,
// and buffers of its streaming threads (made through g_malloc) outlive the process's end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgstplayback.so\nleak:libgstreamer-1.0.so\nleak:g_malloc\n";
}
