#!/usr/bin/env bash
# The player's whole resource update against a pipeline of standard tools, side by side on the
# same files: a generated version 2 of 300 archives (about 150 MB: many small ones and ten large)
# served by nginx on loopback.
#   player:    zvshell boots version 1 and updates: version number, manifest, file lists, ranged
#              downloads, MD5 verification, extraction, rewritten manifest
#   reference: curl --parallel --parallel-max 10 fetching the same byte ranges of the data file,
#              then md5sum, then unzip of every archive
# Prints both times, their ratio, and the player's peak memory against
# 10 x (merge limit + largest archive) + the player's own base (its peak in a run without update).
# Usage: bench/hotupdate/run.sh [BUILD_DIR]   (default build/; run scripts/setup.sh first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${root}/build}"
zvpack="${build}/tools/zvpack/zvpack"
zvserve="${build}/tools/zvserve/zvserve"
zvshell="${build}/tools/zvshell/zvshell"
for tool in "${zvpack}" "${zvserve}" "${zvshell}" /usr/sbin/nginx /usr/bin/time curl md5sum unzip; do
  [ -x "${tool}" ] || command -v "${tool}" >/dev/null || { echo "hotupdate: ${tool} is missing (run scripts/setup.sh)"; exit 2; }
done

work="$(mktemp -d /tmp/zvbench-hotupdate.XXXXXX)"
chmod 755 "${work}"  # nginx's workers run as another user and must read the CDN tree
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "${pid}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "${work}"
}
trap cleanup EXIT

echo "== hotupdate: generating version 2 (300 archives) in ${work}"
cp -r "${root}/examples/game" "${work}/tree-v2"
cp "${root}/bench/hotupdate/Main.lua" "${work}/tree-v2/lua/Main.lua"
for i in $(seq -w 0 299); do
  mkdir -p "${work}/tree-v2/assets/Bench/B${i}"
  if [ $((10#${i} % 30)) -eq 0 ]; then size=9437184; else size=$((150000 + 10#${i} * 300)); fi
  head -c "${size}" /dev/urandom > "${work}/tree-v2/assets/Bench/B${i}/blob.bin"
done
"${zvpack}" package --tree "${root}/examples/game" --out "${work}/package" --encrypt-scripts > /dev/null
"${zvpack}" publish --tree "${root}/examples/game" --out "${work}/cdn-v1" --version 1 --package "${work}/package" \
  --encrypt-scripts > /dev/null
"${zvpack}" publish --tree "${work}/tree-v2" --out "${work}/cdn" --version 2 --encrypt-scripts
rm -rf "${work}/tree-v2" "${work}/cdn-v1"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
       echo 18931)
mkdir -p "${work}/nginx/logs"
cat > "${work}/nginx/nginx.conf" <<CONF
worker_processes 2;
error_log ${work}/nginx/logs/error.log;
pid ${work}/nginx/nginx.pid;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path ${work}/nginx/body;
  proxy_temp_path ${work}/nginx/proxy;
  fastcgi_temp_path ${work}/nginx/fastcgi;
  uwsgi_temp_path ${work}/nginx/uwsgi;
  scgi_temp_path ${work}/nginx/scgi;
  server {
    listen 127.0.0.1:${port};
    location /cdn/ { alias ${work}/cdn/; }
  }
}
CONF
/usr/sbin/nginx -p "${work}/nginx" -c "${work}/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
cdn="http://127.0.0.1:${port}/cdn"
for _ in $(seq 100); do curl -s -f -o /dev/null "${cdn}/version_num.txt" && break; sleep 0.05; done

version=$(sed -nE 's/.*"Version": "([^"]*)".*/\1/p' "${work}/package/config.txt")
printf '{"maintenance": {"error_code": 1}, "update": {"version": "%s", "urls": ["%s"]}}' "${version}" "${cdn}" \
  > "${work}/serve.json"
"${zvserve}" --port 0 --keys "${work}/package/keys.json" --config "${work}/serve.json" \
  --state-dir "${work}/state" > "${work}/zvserve.out" &
pids+=($!)
for _ in $(seq 100); do grep -q "listening on" "${work}/zvserve.out" 2>/dev/null && break; sleep 0.05; done
server=$(sed -n 's/^zvserve: listening on //p' "${work}/zvserve.out")
"${root}/scripts/point_package.sh" "${work}/package" "${server}"

stage_seconds() {  # the elapsed seconds of a start-up stage mark in the player's log
  grep -F "$2" "$1" | head -1 | sed -nE 's/.*===> ([0-9.]+)秒.*/\1/p'
}

echo "== hotupdate: player"
/usr/bin/time -v -o "${work}/player.time" "${zvshell}" --package "${work}/package" --data "${work}/data" \
  --seconds 900 --answer cancel > "${work}/player.out" 2>&1 || true
log="${work}/data/Log/output_log.txt"
grep -q "bench: resource version 2 runs" "${work}/player.out" || { echo "hotupdate: the player's update failed"; tail -30 "${work}/player.out"; exit 1; }
begin=$(stage_seconds "${log}" "访问UpdateUrl结束，hotres模块判断开始")
end=$(stage_seconds "${log}" "StartGame() 开始")
player=$(awk "BEGIN{print ${end} - ${begin}}")
peak_kb=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "${work}/player.time")
# The same player with nothing to update: its peak is the fixed base of the memory bound.
/usr/bin/time -v -o "${work}/base.time" "${zvshell}" --package "${work}/package" --data "${work}/data" \
  --seconds 60 > /dev/null 2>&1 || true
base_kb=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "${work}/base.time")

echo "== hotupdate: reference (curl --parallel, md5sum, unzip)"
ref="${work}/reference"
mkdir -p "${ref}/zips" "${ref}/out"
"${zvpack}" list "${work}/cdn/version.txt" | awk -F '\t' '$5 == 0' > "${ref}/entries.tsv"
awk -F '\t' -v url="${cdn}/res_bundle_data.dat" -v dir="${ref}/zips" \
  '{ if (NR > 1) print "next"; printf "url = \"%s\"\nheader = \"Range: bytes=%s-%s\"\noutput = \"%s/%s\"\n", url, $6, $7, dir, $1 }' \
  "${ref}/entries.tsv" > "${ref}/curl.cfg"
awk -F '\t' -v dir="${ref}/zips" '{ printf "%s  %s/%s\n", $2, dir, $1 }' "${ref}/entries.tsv" > "${ref}/md5.list"
start=$(date +%s.%N)
curl --parallel --parallel-max 10 --no-progress-meter -f -K "${ref}/curl.cfg"
md5sum --quiet -c "${ref}/md5.list"
for archive in "${ref}"/zips/*.zip; do unzip -q -o "${archive}" -d "${ref}/out"; done
stop=$(date +%s.%N)
reference=$(awk "BEGIN{print ${stop} - ${start}}")

archives=$(wc -l < "${ref}/entries.tsv")
bytes=$(awk -F '\t' '{ s += $3 } END { print s }' "${ref}/entries.tsv")
largest=$(awk -F '\t' '{ if ($3 > m) m = $3 } END { print m }' "${ref}/entries.tsv")
awk -v p="${player}" -v r="${reference}" -v n="${archives}" -v b="${bytes}" -v peak="${peak_kb}" \
    -v base="${base_kb}" -v largest="${largest}" 'BEGIN {
  printf "hotupdate: %d archives, %.1f MB\n", n, b / 1048576
  printf "hotupdate: player    %7.2f s  (version number to rewritten manifest)\n", p
  printf "hotupdate: reference %7.2f s  (curl --parallel-max 10, md5sum, unzip)\n", r
  printf "hotupdate: player / reference = %.2f  (goal: at most 1.00)\n", p / r
  bound = 10 * (524288 + largest) / 1048576 + base / 1024
  printf "hotupdate: player peak memory %.1f MB; bound 10 x (0.5 MB merge limit + %.1f MB largest) + %.1f MB base = %.1f MB\n",
         peak / 1024, largest / 1048576, base / 1024, bound
}'
