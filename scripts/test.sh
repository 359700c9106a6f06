#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit and integration) with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "== testing"
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
