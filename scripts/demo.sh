#!/usr/bin/env bash
# Installs what is needed, builds, and runs the demo: zvpack packs version 1 of the sample game
# (the package) and publishes version 2 (the CDN tree), zvserve serves the start-up checks and the
# CDN on loopback, and zvshell boots version 1, updates to version 2 and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
work=$(mktemp -d /tmp/zvdemo.XXXXXX)
server_pid=""
trap '[ -n "${server_pid}" ] && kill "${server_pid}" 2>/dev/null; wait 2>/dev/null || true' EXIT

echo "== demo: zvpack packs version 1 into ${work}/package and publishes version 2 into ${work}/cdn"
scripts/make_update.sh "${work}"

version=$(sed -nE 's/.*"Version": "([^"]*)".*/\1/p' "${work}/package/config.txt")
printf '{"maintenance": {"error_code": 1}, "update": {"version": "%s"}}\n' "${version}" > "${work}/serve.json"
echo "== demo: zvserve serves the checks and the CDN on loopback"
build/tools/zvserve/zvserve --port 0 --keys "${work}/package/keys.json" --config "${work}/serve.json" \
  --cdn "${work}/cdn" --state-dir "${work}/zvserve-state" > "${work}/zvserve.out" &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on" "${work}/zvserve.out" 2>/dev/null && break; sleep 0.05; done
cat "${work}/zvserve.out"
server=$(sed -n 's/^zvserve: listening on //p' "${work}/zvserve.out")
scripts/point_package.sh "${work}/package" "${server}"

echo "== demo: zvshell plays ${work}/package (data directory ${work}/data)"
build/tools/zvshell/zvshell --package "${work}/package" --data "${work}/data" --seconds 4
echo "== log file: ${work}/data/Log/output_log.txt"
