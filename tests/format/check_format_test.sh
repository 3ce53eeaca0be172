#!/usr/bin/env bash
# The format check passes on a tree whose C++ files clang-format leaves as they are, and fails on one
# with a file it would change, naming that file.
# Usage: check_format_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/src"
cp "$source_dir/scripts/check-format" "$work/scripts/"
cp "$source_dir/.clang-format" "$work/"
printf 'int answer() {\n    return 42;\n}\n' >"$work/src/tidy.cpp"
git -C "$work" init -q
git -C "$work" add .

failures=0
if ! output=$("$work/scripts/check-format" 2>&1); then
    echo "FAIL: a formatted tree was refused: $output"
    failures=$((failures + 1))
fi

printf 'int   answer( ){return 42;}\n' >"$work/src/untidy.cpp"
git -C "$work" add src/untidy.cpp
status=0
output=$("$work/scripts/check-format" 2>&1) || status=$?
if [ "$status" -eq 0 ] || ! grep -qx '  src/untidy.cpp' <<<"$output" || grep -q 'tidy.cpp$' <<<"$(grep -v untidy <<<"$output")"; then
    echo "FAIL: expected the unformatted file to be named (status $status): $output"
    failures=$((failures + 1))
fi
exit $((failures > 0))
