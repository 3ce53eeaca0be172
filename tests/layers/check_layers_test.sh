#!/usr/bin/env bash
# The layer check passes on this tree, and fails on a copy with one reintroduced cycle (a declared
# dependency of a lower library on a higher one), with one include of a library that is not
# declared (a json header included below json among them), and with a header no library holds.
# Usage: check_layers_test.sh SOURCE_DIR LAYERS_FILE
set -euo pipefail
source_dir=$1
layers=$2
check=("${PYTHON:-python3}" "$source_dir/scripts/check-layers")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
expect() {  # expect pass|fail TEXT -- command...
    local want=$1 text=$2
    shift 3
    local output status=0
    output=$("$@" 2>&1) || status=$?
    if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
        echo "FAIL: expected success: $output"
        failures=$((failures + 1))
    elif [ "$want" = fail ] && { [ "$status" -ne 1 ] || ! grep -qF -- "$text" <<<"$output"; }; then
        echo "FAIL: expected failure with '$text' (status $status): $output"
        failures=$((failures + 1))
    else
        echo "ok: $want ${text:-}"
    fi
}

expect pass "" -- "${check[@]}" "$layers" --root "$source_dir"

# A cycle: the core of the platform layer now links the state library above it.
sed 's/^module corvanta_platform\( \|$\)/module corvanta_platform corvanta_state /' "$layers" >"$work/cycle.txt"
grep -q '^module corvanta_platform corvanta_state' "$work/cycle.txt"
expect fail "corvanta_platform -> corvanta_state" -- \
    "${check[@]}" "$work/cycle.txt" --root "$source_dir"

# An undeclared include: the ids of the saved state include the print bridge's header.
mkdir -p "$work/tree"
cp -r "$source_dir/src" "$work/tree/src"
sed -i '0,/^#include "/s//#include "native\/bridge.hpp"\n#include "/' "$work/tree/src/state/ids.hpp"
grep -q '^#include "native/bridge.hpp"' "$work/tree/src/state/ids.hpp"
expect fail "src/state/ids.hpp (corvanta_state) includes native/bridge.hpp of corvanta_native" -- \
    "${check[@]}" "$layers" --root "$work/tree"
rm -rf "$work/tree"

# The platform layer below json: the CUPS PDF stream including a json header.
mkdir -p "$work/tree"
cp -r "$source_dir/src" "$work/tree/src"
sed -i '0,/^#include "/s//#include "json\/writer.hpp"\n#include "/' "$work/tree/src/platform/cups_pdf_stream.cpp"
grep -q '^#include "json/writer.hpp"' "$work/tree/src/platform/cups_pdf_stream.cpp"
expect fail "src/platform/cups_pdf_stream.cpp (corvanta_platform_cups) includes json/writer.hpp of corvanta_json" -- \
    "${check[@]}" "$layers" --root "$work/tree"
rm -rf "$work/tree"

# A header of a folder that has no library of its name and is listed by none.
mkdir -p "$work/tree"
cp -r "$source_dir/src" "$work/tree/src"
mkdir "$work/tree/src/stray"
echo '#pragma once' >"$work/tree/src/stray/loose.hpp"
expect fail "src/stray/loose.hpp belongs to no library" -- \
    "${check[@]}" "$layers" --root "$work/tree"

exit $((failures > 0))
