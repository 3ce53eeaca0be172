#!/usr/bin/env bash
# The layer check passes on this tree, and fails on copies of the layers file or of the sources
# broken in one way each: a reintroduced cycle (a declared dependency of a lower library on a higher
# one), an include of a library that is not declared (one or two folders deep), a subfolder's library
# above its parent folder's (depending on it, sharing its files, or including one of its headers),
# and a header no library holds.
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

# A fresh copy of the sources in $work/tree.
copy_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cp -r "$source_dir/src" "$work/tree/src"
}

# In the copy, FILE includes HEADER before its first include of the project's.
add_include() {  # add_include FILE HEADER
    sed -i "0,/^#include \"/s||#include \"$2\"\n#include \"|" "$work/tree/$1"
    grep -q "^#include \"$2\"$" "$work/tree/$1"
}

# In a copy of the layers file, library LOWER also depends on library UPPER.
add_dependency() {  # add_dependency LOWER UPPER OUT
    sed "s/^module $1\( \|$\)/module $1 $2 /" "$layers" >"$3"
    grep -q "^module $1 $2 " "$3"
}

expect pass "" -- "${check[@]}" "$layers" --root "$source_dir"

# A cycle: the core of the platform layer now links the state library above it.
add_dependency corvanta_platform corvanta_state "$work/cycle.txt"
expect fail "corvanta_platform -> corvanta_state" -- \
    "${check[@]}" "$work/cycle.txt" --root "$source_dir"

# One include each that the layers refuse: FILE HEADER, then the error expected.
while read -r file header <&3 && read -r message <&3; do
    copy_tree
    add_include "$file" "$header"
    expect fail "$message" -- "${check[@]}" "$layers" --root "$work/tree"
done 3<<'EOF'
src/state/ids.hpp native/bridge.hpp
src/state/ids.hpp (corvanta_state) includes native/bridge.hpp of corvanta_native
src/platform/cups_pdf_stream.cpp json/writer.hpp
src/platform/cups_pdf_stream.cpp (corvanta_platform_cups) includes json/writer.hpp of corvanta_json
src/color/records/color_management.hpp native/records/engine.hpp
src/color/records/color_management.hpp (corvanta_color_records) includes native/records/engine.hpp of corvanta_native_records, which corvanta_color_records does not depend on
src/main/commands/print_command.cpp main/command_table.hpp
src/main/commands/print_command.cpp (corvanta_main_commands) includes main/command_table.hpp of corvanta_main, a library of its parent folder src/main
EOF

# A subfolder's library declared above its parent folder's: refused as such (besides the cycle), and
# an include up into the parent folder is refused even though the dependency is declared.
add_dependency corvanta_color_records corvanta_color "$work/upward.txt"
expect fail "corvanta_color_records (src/color/records) depends on corvanta_color of its parent folder src/color" -- \
    "${check[@]}" "$work/upward.txt" --root "$source_dir"
copy_tree
add_include src/color/records/color_management.cpp color/profile_store.hpp
expect fail "src/color/records/color_management.cpp (corvanta_color_records) includes color/profile_store.hpp of corvanta_color, a library of its parent folder src/color" -- \
    "${check[@]}" "$work/upward.txt" --root "$work/tree"

# A subfolder's library that holds a file of its parent folder too.
cp "$layers" "$work/shared.txt"
echo "file corvanta_color_records src/color/profile_store.cpp" >>"$work/shared.txt"
expect fail "corvanta_color_records holds files of both src/color/records and src/color" -- \
    "${check[@]}" "$work/shared.txt" --root "$source_dir"

# A header of a folder, or of a subfolder, that has no library of its name and is listed by none.
for stray in src/stray/loose.hpp src/color/stray/loose.hpp; do
    copy_tree
    mkdir -p "$(dirname "$work/tree/$stray")"
    echo '#pragma once' >"$work/tree/$stray"
    expect fail "$stray belongs to no library" -- "${check[@]}" "$layers" --root "$work/tree"
done

exit $((failures > 0))
