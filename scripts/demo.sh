#!/usr/bin/env bash
# Installs what is needed, builds, and runs the demo: zvpack packs the sample game, zvshell plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
work=$(mktemp -d /tmp/zvdemo.XXXXXX)
echo "== demo: packing examples/game into ${work}/package"
build/tools/zvpack/zvpack package --tree examples/game --out "${work}/package" --encrypt-scripts
echo "== demo: zvshell plays ${work}/package (data directory ${work}/data)"
build/tools/zvshell/zvshell --package "${work}/package" --data "${work}/data" --seconds 2
echo "== log file: ${work}/data/Log/output_log.txt"
