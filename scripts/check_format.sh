#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format lays out; prints the files.
# Run `clang-format -i <file>` (or this script with --fix) to apply the layout.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/lua/modules/fixtures/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "== not laid out as .clang-format says (scripts/check_format.sh --fix applies it):"
  printf '   %s\n' "${bad[@]}"
  exit 1
fi
echo "== layout: ${#files[@]} files as .clang-format says"
