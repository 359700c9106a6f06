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
# The game server enciphers its frames with the package's DES key.
des_key=$(sed -nE 's/.*"DesKey": "([^"]*)".*/\1/p' "${work}/package/keys.json")
printf '{"maintenance": {"error_code": 1}, "update": {"version": "%s"}, "game": {"port": 0, "des_key": "%s"}}\n' \
  "${version}" "${des_key}" > "${work}/serve.json"
echo "== demo: zvserve serves the checks, the CDN and the game server on loopback"
build/tools/zvserve/zvserve --port 0 --keys "${work}/package/keys.json" --config "${work}/serve.json" \
  --cdn "${work}/cdn" --state-dir "${work}/zvserve-state" > "${work}/zvserve.out" &
server_pid=$!
# The banner's last line is the game server's.
for _ in $(seq 100); do grep -q "^zvserve: game" "${work}/zvserve.out" 2>/dev/null && break; sleep 0.05; done
cat "${work}/zvserve.out"
server=$(sed -n 's/^zvserve: listening on //p' "${work}/zvserve.out")
scripts/point_package.sh "${work}/package" "${server}"
game_port=$(sed -nE 's#^zvserve: game tcp://[^:]+:([0-9]+).*#\1#p' "${work}/zvserve.out")
sed -i -E "s#\"GamePort\": \"[^\"]*\"#\"GamePort\": \"${game_port}\"#" "${work}/package/config.txt"

echo "== demo: zvshell plays ${work}/package (data directory ${work}/data)"
# ZV_DEMO_MODULE=1: version 2's scripts then enter the scene of the optional module Fish/Paths,
# whose archives are downloaded, verified and extracted in game on the way.
ZV_DEMO_MODULE=1 build/tools/zvshell/zvshell --package "${work}/package" --data "${work}/data" --seconds 7
echo "== demo: a second start: the module counts as installed, nothing is fetched again"
ZV_DEMO_MODULE=1 build/tools/zvshell/zvshell --package "${work}/package" --data "${work}/data" --seconds 4
echo "== log file: ${work}/data/Log/output_log.txt"
