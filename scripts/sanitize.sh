#!/usr/bin/env bash
# The second build: clang with AddressSanitizer (leak detection on) and UndefinedBehaviorSanitizer,
# into build-sanitize/. Runs the unit and integration suites there, then every libFuzzer target of
# tests/fuzz for a short bounded time. Usage:
#   scripts/sanitize.sh                 build, run the suites, fuzz each target FUZZ_SECONDS (default 20)
#   scripts/sanitize.sh --fuzz-only     build the fuzz targets only and fuzz them
#   FUZZ_SECONDS=600 scripts/sanitize.sh --fuzz-only     fuzz longer (findings go to build-sanitize/fuzz/)
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-all}"
seconds="${FUZZ_SECONDS:-20}"
if ! command -v clang++ >/dev/null; then
  echo "== sanitize: clang++ is missing (scripts/packages.txt lists clang); skipped" >&2
  exit 1
fi
jobs=$(nproc)
echo "== sanitize: building build-sanitize/ (clang, address+undefined, fuzz targets)"
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZV_SANITIZERS=address,undefined -DZV_FUZZ=ON >/dev/null
fuzzers=(manifest bundle config frames script_decrypt zip paths)
if [ "$mode" = "--fuzz-only" ]; then
  cmake --build build-sanitize -j "$jobs" --target "${fuzzers[@]/#/fuzz_}"
else
  cmake --build build-sanitize -j "$jobs"
  echo "== sanitize: unit and integration suites under ASan (leaks checked) and UBSan"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 900
fi
echo "== sanitize: fuzzing each target ${seconds} s"
for f in "${fuzzers[@]}"; do
  work="build-sanitize/fuzz/$f"
  mkdir -p "$work/corpus"
  cp -n tests/fuzz/corpus/"$f"/* "$work/corpus/" 2>/dev/null || true
  ASAN_OPTIONS=detect_leaks=1 build-sanitize/tests/fuzz/fuzz_"$f" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 || {
    echo "== sanitize: fuzz_$f found a failure:"; tail -40 "$work/log"; exit 1; }
  echo "   fuzz_$f: $(grep -Eo 'Done [0-9]+ runs' "$work/log" | tail -1 || echo 'ran')"
done
echo "== sanitize: done"
