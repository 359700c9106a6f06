#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit and integration) with ctest; then the
# second build with sanitizers runs the suites again and fuzzes each parser briefly
# (scripts/sanitize.sh; ZV_SANITIZE=0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "== testing"
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
if [ "${ZV_SANITIZE:-1}" != "0" ]; then
  scripts/sanitize.sh
fi
