// keep-libraries: preloaded (LD_PRELOAD) into the sanitized test runs so
// that no shared library is ever unloaded.
//
// SDL_Quit closes the X display, and the GL driver unloads its DRI module
// then. The leak check runs later, at exit, and finds the driver's
// allocations with their code and globals gone: it reports them as leaks
// of an unknown (or a wrongly named) module, which no suppression can name.
// With every library kept, those reports carry the driver's name and the
// suppression file can name it.
//
// dlclose is declared here as in <dlfcn.h>; a library that stays mapped
// until exit costs nothing else.
extern "C" int dlclose(void*) {
    return 0;
}
