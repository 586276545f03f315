# The page's build of both programs (scripts/web), with Emscripten's SDL 1.2
# and its emulation of OpenGL 1.1: kelto.js and kelto-swirl.js, each with its
# .wasm. No pkg-config or find_package here: they would find the host's
# libraries. The browser decodes the pictures, so of the picture library
# only the reduction to the largest side is built; what follows a folder on
# the desktop (threads, inotify) is left out, and the seam of the page
# (web/host.cpp) is linked in place of the desktop's (src/host.cpp), as is
# the page's screensaverwindow.cpp, where no screensaver's window is.
set(CMAKE_EXECUTABLE_SUFFIX .js)

file(GLOB WEB_CORE_SOURCES CONFIGURE_DEPENDS src/*.cpp)
foreach(desktopOnly host livepictures folderlisting folderwalk folderwatch pictureloader loadsinflight
        screensaverwindow)
    list(REMOVE_ITEM WEB_CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/${desktopOnly}.cpp)
endforeach()
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS web/*.cpp)
add_library(keltocore STATIC ${WEB_CORE_SOURCES} ${WEB_SOURCES} pad/pad.cpp pad/padrc.cpp
    picture/picturecanvas.cpp picture/pictureorientation.cpp picture/pictureplacement.cpp
    picture/picturevalues.cpp)
target_include_directories(keltocore PUBLIC src pad picture/include picture web)
# kelto catches its own fatal errors.
target_compile_options(keltocore PUBLIC -fexceptions -Wall -Wextra -Werror)

# The page starts the program itself (callMain), once its files are written.
set(WEB_LINK_OPTIONS -fexceptions -sLEGACY_GL_EMULATION=1 -sUSE_SDL=1 -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web -sINVOKE_RUN=0)

foreach(program kelto kelto-swirl)
    add_executable(${program} programs/${program}.cpp)
    target_link_libraries(${program} PRIVATE keltocore)
    target_link_options(${program} PRIVATE ${WEB_LINK_OPTIONS} -sFORCE_FILESYSTEM=1
        -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall)
endforeach()

# The page's floor, for bench-web.mjs.
add_executable(floor web/bench/floor.cpp)
target_link_libraries(floor PRIVATE keltocore)
target_link_options(floor PRIVATE ${WEB_LINK_OPTIONS} -sEXPORTED_RUNTIME_METHODS=callMain)
