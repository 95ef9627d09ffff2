// Linked into every test program. The system libraries SDL loads keep some allocations for
// the life of the process: libdbus (once a DISPLAY is set it looks for a session bus), Xlib
// and Mesa. They are not the game's leaks.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libXi.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libEGL_mesa.so\n";
}
