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

# tree sources files folders: a photo library of files hard links of the
# source pictures (a quoted glob), spread over folders of two levels (a
# year, then its folders); no disk is spent.
make_tree() {
    perl -e 'my ($tree, $count, $folders, @from) = @ARGV;
             for my $f (0 .. $folders - 1) {
                 my $dir = sprintf("%s/%02d/%04d", $tree, $f % 10, $f);
                 system("mkdir", "-p", $dir) == 0 or die "make_tree: mkdir";
                 for (my $i = $f; $i < $count; $i += $folders) {
                     link($from[$i % @from], sprintf("%s/p%06d.jpg", $dir, $i))
                         or die "make_tree: $!";
                 }
             }' "$1" "$3" "$4" $2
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

# --- A screensaver's throw-away user -------------------------------------------------
#
# xscreensaver runs no hack as root: the screensaver scripts run it as a
# normal user made for the run, with the Debian package built from this
# tree installed. saver_user and saver_home name them.

# deb: installs the package (taken out again after when it was not
# installed before) and makes the user; the EXIT trap undoes both. As root.
saver_user_make() {
    local deb="$1"
    saver_was_installed=false
    dpkg-query -W -f='${Status}' kelto 2>/dev/null | grep -q "install ok installed" &&
        saver_was_installed=true
    saver_user="kelto-saver-$$"
    saver_home="/tmp/$saver_user"
    trap saver_user_remove EXIT
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
        -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
    useradd --create-home --home-dir "$saver_home" --shell /bin/sh "$saver_user"
}

saver_user_remove() {
    local pids
    mapfile -t pids < <(pgrep -u "$saver_user" 2>/dev/null || true)
    [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
    # userdel refuses a user with a process left, and the killed ones may not
    # have gone yet.
    wait_for 50 bash -c "! pgrep -u $saver_user >/dev/null" || true
    userdel -r "$saver_user" 2>/dev/null || true
    rm -rf "$saver_home"
    $saver_was_installed || apt-get purge -y -qq -o DPkg::Lock::Timeout=600 kelto >/dev/null || true
}

# user home: names the user made by saver_user_make, on the display, and
# lets it use the display. As root.
saver_user_on_display() {
    saver_user="$1"
    saver_home="$2"
    cp "$XAUTHORITY" "$saver_home/.Xauthority"
    chown "$saver_user:" "$saver_home/.Xauthority"
}

# command...: runs it as the user, on the display, in the bare environment
# a session gives a screensaver.
saver_run() {
    runuser -u "$saver_user" -- env -i HOME="$saver_home" USER="$saver_user" \
        LOGNAME="$saver_user" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
        XAUTHORITY="$saver_home/.Xauthority" "$@"
}

saver_command() { saver_run xscreensaver-command "$@" >/dev/null; }

# Unblanks the screen and waits up to 5 s for the user's kelto to end; fails
# when it still runs.
saver_unblank() {
    saver_command -deactivate
    wait_for 50 bash -c "! pgrep -u $saver_user -x kelto >/dev/null"
}

# script count: the part of a screensaver measurement run as root, from the
# repository: builds presenttimes and the package into build_dir, makes a
# tree of count photos (hard links of make_photos' ten in 100 folders) and
# the user, then runs the script again on a fresh display as
# "script --on-display user home tree". The EXIT trap removes the user and
# the tree.
saver_library_run() {
    local script="$1" count="$2" deb
    build_in --quiet "$build_dir" -- presenttimes
    deb="$(bash scripts/package | tail -1)"
    make_photos "$build_dir/bench-pictures/photos/img"
    saver_library="$(mktemp -d)"
    make_tree "$saver_library/photos" "$build_dir/bench-pictures/photos/img/photo0?.jpg" "$count" 100
    chmod -R a+rX "$saver_library"
    saver_user_make "$deb"
    trap 'saver_user_remove; rm -rf "$saver_library"' EXIT
    env -u DISPLAY scripts/with-display "$script" --on-display "$saver_user" "$saver_home" \
        "$saver_library/photos"
}

# image-directory: ~/.xscreensaver for the one hack kelto, shown at once
# when activated and kept running until deactivated (no cycle: by default
# xscreensaver starts the hack again every ten minutes).
saver_settings() {
    cat >"$saver_home/.xscreensaver" <<SETTINGS
mode:		one
selected:	0
fade:		False
unfade:		False
splash:		False
lock:		False
timeout:	0:30:00
cycle:		0
chooseRandomImages: True
imageDirectory:	$1
programs:	GL: kelto \\n
SETTINGS
    chown "$saver_user:" "$saver_home/.xscreensaver"
}

# tenths command...: waits up to that many tenths of a second for the
# command to succeed.
wait_for() {
    local tenths="$1" tries=0
    shift
    until "$@" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -lt "$tenths" ] || return 1
        sleep 0.1
    done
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
