# shellcheck shell=bash
# What the scripts share, sourced by them (bash only):
#
#   source "$(dirname "$0")/lib.sh"
#
# Sets repo (the repository's absolute path) and defines functions; it runs
# nothing and changes no directory or shell option. Messages start with the
# name of the script that sourced it.

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
script_name="$(basename "$0")"

# --- Packages ------------------------------------------------------------------

# command...: runs it as root (through sudo when not root), apt without
# questions.
as_root() {
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$@"
}

# The packages installed now, one a line, sorted.
installed_packages() {
    dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort
}

# --- Building ------------------------------------------------------------------

# [--quiet] [--source DIR] BUILD_DIR [CMAKE_ARG...] [-- TARGET...]: installs
# the Debian packages that are missing, configures DIR (the repository when
# not given) into BUILD_DIR with the cmake arguments, and builds the targets
# (all when none are named). Warnings stop the build (KELTO_WERROR), unless
# the arguments say otherwise. --quiet hides the compiler's output, not the
# installation's.
build_in() {
    local quiet=false source="$repo"
    [ "$1" != --quiet ] || { quiet=true && shift; }
    [ "$1" != --source ] || { source="$2" && shift 2; }
    local build_dir="$1"
    shift
    local configure=(-DKELTO_WERROR=ON) targets=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        configure+=("$1")
        shift
    done
    [ $# -eq 0 ] || { shift && targets=(--target "$@"); }
    "$repo/scripts/setup"
    cmake -S "$source" -B "$build_dir" "${configure[@]}" >/dev/null
    if $quiet; then
        cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}" >/dev/null
    else
        cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
    fi
}

# --- SDL 1.2 libraries -------------------------------------------------------------

# The folder of sdl12-compat's library when it sits apart from the default
# SDL 1.2 (Debian 12 puts it beside classic SDL), else nothing.
compat_folder() {
    local folder
    for folder in /usr/lib/*/sdl12-compat /usr/lib64/sdl12-compat; do
        if [ -e "$folder/libSDL-1.2.so.0" ]; then
            echo "$folder"
            return
        fi
    done
}

# --- Settings ----------------------------------------------------------------------

# key value [file]: rewrites one setting of a kelto.rc (the current
# directory's when no file is named); stops the script when the file has no
# such setting.
set_setting() {
    local file="${3:-kelto.rc}"
    sed -i -E "s/^$1([ \t]|=).*/$1 = $2/" "$file"
    grep -q -E "^$1 = $2\$" "$file" || {
        echo "$script_name: no setting $1 in $file" >&2
        exit 1
    }
}

# --- Pictures ------------------------------------------------------------------------

# directory: ten different photos as a phone takes them, photo00.jpg to
# photo09.jpg, 4000 x 3000 JPEGs at quality 90 of about 3.3 MB each: one
# plasma, shifted. Made once (some ten seconds) and kept; the last file is
# made last, so an interrupted run makes them all again.
make_photos() {
    local dir="$1"
    [ -f "$dir/photo09.jpg" ] && return
    mkdir -p "$dir"
    local plasma
    plasma="$(mktemp --suffix=.jpg)"
    convert -size 4000x3000 -seed 11 plasma:fractal -quality 90 "$plasma"
    local i
    for ((i = 0; i < 10; i++)); do
        convert "$plasma" -roll "+$((i * 397))+$((i * 211))" -quality 90 \
            "$(printf '%s/photo%02d.jpg' "$dir" "$i")"
    done
    rm -f "$plasma"
}

# --- Time --------------------------------------------------------------------------

now_us() { echo "${EPOCHREALTIME/./}"; }

# start-us seconds: waits until that many seconds (a decimal) after the
# time start-us (microseconds, from now_us); returns at once when past.
sleep_until() {
    local wait_us=$(($1 + $(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }') - $(now_us)))
    if [ "$wait_us" -gt 0 ]; then
        sleep "$((wait_us / 1000000)).$(printf '%06d' $((wait_us % 1000000)))"
    fi
}

# --- Windows ---------------------------------------------------------------------------

# pid: prints the X window that the process shows, found by its id and not
# by its place: classic SDL opens a window at the screen's top-left corner,
# SDL 2 (under sdl12-compat) centres it. Waits up to 10 s; fails when the
# process ends first or shows none.
window_of() {
    local window i
    for i in $(seq 100); do
        window="$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1 || true)"
        [ -z "$window" ] || {
            echo "$window"
            return 0
        }
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# window file: the window's content as it is now. PPM is written far faster
# than PNG; one thread, so as not to take the processor from the program.
grab_window() {
    MAGICK_THREAD_LIMIT=1 import -silent -window "$1" "$2"
}

# --- The page ------------------------------------------------------------------------

# The static folder of the page that build_web makes.
web_site() { echo "$repo/build-web/site"; }

# Installs Emscripten when missing, builds both programs for the browser
# into build-web/ (the compiler's output to build-web/build.log) and lays
# out the static folder: the page, the programs, the demo's settings, font,
# pad file and pictures with their list.
build_web() {
    "$repo/scripts/setup" emscripten
    local build="$repo/build-web" site
    site="$(web_site)"
    # Debian's em++ finds its JavaScript modules there when node is not
    # Debian's own; one core a compiler on these machines.
    export NODE_PATH=/usr/share/nodejs EMCC_CORES=1
    # The web build asks pkg-config nothing: an empty search path keeps the
    # host's libraries out, whatever Emscripten's CMake set-up does.
    export PKG_CONFIG_LIBDIR="$build/no-pkg-config"
    mkdir -p "$build"
    {
        emcmake cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release
        cmake --build "$build" -j2 --target kelto kelto-swirl
    } >"$build/build.log" 2>&1 || {
        tail -n 40 "$build/build.log" >&2
        echo "$script_name: the web build failed (all of it in $build/build.log)" >&2
        exit 1
    }
    rm -rf "$site"
    mkdir -p "$site/img"
    cp "$repo/web/index.html" "$repo/web/page.js" "$site/"
    cp "$build"/kelto.js "$build"/kelto.wasm "$build"/kelto-swirl.js "$build"/kelto-swirl.wasm "$site/"
    cp "$repo/demo/kelto.rc" "$repo/demo/moji.txt" "$repo/demo/padrc" "$site/"
    cp "$repo"/demo/img/* "$site/img/"
    (cd "$site/img" && ls | grep -v '^index.txt$' >index.txt)
}
