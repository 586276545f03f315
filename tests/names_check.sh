#!/bin/bash
# Fails when a test program lists a test with its parameter as a byte dump
# ("GetParam() = 40-byte object <04-C0 ...>"): each parameterised test
# names what it tests, through a name generator and a PrintTo for its
# parameter. Arguments: the test programs.
set -euo pipefail
found=0
for program in "$@"; do
    listing="$("$program" --gtest_list_tests)"
    if dumps="$(grep -E -- '-byte object <' <<<"$listing")"; then
        echo "$(basename "$program") lists byte dumps; give the parameter a PrintTo:"
        echo "$dumps"
        found=1
    fi
done
exit "$found"
