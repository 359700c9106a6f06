#!/usr/bin/env bash
# Installs what is needed, builds, and runs the demo: the player boots the sample package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
work=$(mktemp -d /tmp/zvdemo.XXXXXX)
echo "== demo: zvshell on examples/package (data directory ${work}/data)"
build/tools/zvshell/zvshell --package examples/package --data "${work}/data" --seconds 2
echo "== log file: ${work}/data/Log/output_log.txt"
