#!/bin/bash
# Fails when modules of a library use each other, directly or round a
# longer loop: each module (a .h/.cpp pair) is a node, each #include "..."
# of another module an edge, and tsort finds any loop. Argument: the
# library's folder (its include/ folder's headers count as modules too).
set -euo pipefail
shopt -s nullglob
folder="$1"
edges="$(for file in "$folder"/*.h "$folder"/*.cpp "$folder"/include/*.h; do
    module="$(basename "${file%.*}")"
    echo "$module $module"
    sed -n -E 's/^#include "([^"/]+)\.h"/\1/p' "$file" | sed "s/^/$module /"
done)"
if ! loops="$(tsort <<<"$edges" 2>&1 >/dev/null)" || [ -n "$loops" ]; then
    echo "modules of $folder use each other:"
    echo "$loops"
    exit 1
fi
