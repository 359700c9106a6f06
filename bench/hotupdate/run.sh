#!/usr/bin/env bash
# The player's whole resource update against a pipeline of standard tools, side by side on the
# same files, on three generated versions 2 served by nginx on loopback:
#   readme: 300 archives, about 150 MB (many of 150-240 KB and ten of 9 MB)
#   small:  3,000 archives of 5-20 KB (about 37 MB)
#   large:  30 archives of 20-49 MB (about 1 GB)
#   player:    zvshell boots version 1 and updates: version number, manifest, file lists, ranged
#              downloads, MD5 verification, extraction, rewritten manifest
#   reference: curl --parallel --parallel-max 10 fetching the same byte ranges of the data file,
#              then md5sum and then unzip, each spread over every core with xargs -P $(nproc)
# Each tree runs 5 rounds of each, alternating, and prints the median, min and max of both
# times and of the ratio player / reference (goal: at most 0.70), and the player's peak memory
# against its own base (its peak in a run with nothing to update) + 64 MB.
# Usage: bench/hotupdate/run.sh [BUILD_DIR] [TREE...]   (default build/ and all three trees;
#        run scripts/setup.sh first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${root}/build}"
shift || true
trees=("$@")
[ "${#trees[@]}" -gt 0 ] || trees=(readme small large)
for tree in "${trees[@]}"; do
  case "${tree}" in readme | small | large) ;; *) echo "hotupdate: unknown tree ${tree} (readme, small, large)"; exit 2 ;; esac
done
rounds=5
goal=0.70
memory_headroom_kb=$((64 * 1024))
zvpack="${build}/tools/zvpack/zvpack"
zvserve="${build}/tools/zvserve/zvserve"
zvshell="${build}/tools/zvshell/zvshell"
for tool in "${zvpack}" "${zvserve}" "${zvshell}" /usr/sbin/nginx /usr/bin/time curl md5sum unzip xargs; do
  [ -x "${tool}" ] || command -v "${tool}" >/dev/null || { echo "hotupdate: ${tool} is missing (run scripts/setup.sh)"; exit 2; }
done
cores=$(nproc)

work="$(mktemp -d /tmp/zvbench-hotupdate.XXXXXX)"
chmod 755 "${work}"  # nginx's workers run as another user and must read the CDN tree
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "${pid}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "${work}"
}
trap cleanup EXIT

# Version 1: the package the player starts from, the same for every tree.
"${zvpack}" package --tree "${root}/examples/game" --out "${work}/package" --encrypt-scripts > /dev/null
"${zvpack}" publish --tree "${root}/examples/game" --out "${work}/cdn-v1" --version 1 --package "${work}/package" \
  --encrypt-scripts > /dev/null
rm -rf "${work}/cdn-v1"

# Version 2 of a tree: the demo game with the benchmark's Main.lua and one folder (one archive)
# per generated blob of random bytes.
generate() {  # TREE
  local tree="$1" src="${work}/tree-$1" count size i
  echo "== hotupdate: generating the ${tree} tree"
  cp -r "${root}/examples/game" "${src}"
  cp "${root}/bench/hotupdate/Main.lua" "${src}/lua/Main.lua"
  case "${tree}" in
    readme) count=300 ;;
    small) count=3000 ;;
    large) count=30 ;;
  esac
  for ((i = 0; i < count; ++i)); do
    case "${tree}" in
      readme) if [ $((i % 30)) -eq 0 ]; then size=9437184; else size=$((150000 + i * 300)); fi ;;
      small) size=$((5120 + (i * 7919) % 15361)) ;;     # 5-20 KB, spread evenly
      large) size=$(((20 + i) * 1048576)) ;;            # 20, 21, ... 49 MB
    esac
    mkdir -p "${src}/assets/Bench/B${i}"
    head -c "${size}" /dev/urandom > "${src}/assets/Bench/B${i}/blob.bin"
  done
  "${zvpack}" publish --tree "${src}" --out "${work}/cdn/${tree}" --version 2 --encrypt-scripts > /dev/null
  rm -rf "${src}"
}
for tree in "${trees[@]}"; do generate "${tree}"; done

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
for _ in $(seq 100); do curl -s -f -o /dev/null "http://127.0.0.1:${port}/cdn/${trees[0]}/version_num.txt" && break; sleep 0.05; done
version=$(sed -nE 's/.*"Version": "([^"]*)".*/\1/p' "${work}/package/config.txt")

stage_seconds() {  # LOG MARK: the elapsed seconds of a start-up stage mark in the player's log
  grep -F "$2" "$1" | head -1 | sed -nE 's/.*===> ([0-9.]+)秒.*/\1/p'
}
peak_kb() {  # TIME_FILE: the maximum resident set size that /usr/bin/time -v wrote
  sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$1"
}
stats() {  # VALUES...: "median min max"
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s\n", m, v[1], v[NR] }'
}

# One update by the player into a fresh data directory; prints its seconds (version number to
# rewritten manifest) and leaves its peak memory in ${work}/player.time.
player_round() {  # TREE PACKAGE
  local data="${work}/data" out="${work}/player.out" begin end
  rm -rf "${data}"
  sync
  /usr/bin/time -v -o "${work}/player.time" "${zvshell}" --package "$2" --data "${data}" \
    --seconds 900 --answer cancel > "${out}" 2>&1 || true
  grep -q "bench: resource version 2 runs" "${out}" || { echo "hotupdate: the player's update of the $1 tree failed" >&2; tail -30 "${out}" >&2; exit 1; }
  begin=$(stage_seconds "${data}/Log/output_log.txt" "访问UpdateUrl结束，hotres模块判断开始")
  end=$(stage_seconds "${data}/Log/output_log.txt" "StartGame() 开始")
  awk "BEGIN{ print ${end} - ${begin} }"
}

# The tools: fetch the same ranges, then check and unpack on every core; prints its seconds.
reference_round() {  # TREE
  local ref="${work}/reference-$1" start stop
  rm -rf "${ref}/zips" "${ref}/out"
  mkdir -p "${ref}/zips" "${ref}/out"
  sync
  local fetched checked
  start=$(date +%s.%N)
  curl --parallel --parallel-max 10 --no-progress-meter -f -K "${ref}/curl.cfg"
  fetched=$(date +%s.%N)
  xargs -d '\n' -P "${cores}" -n "${batch}" md5sum < "${ref}/paths.list" > "${ref}/md5.out"
  sort -k 2 "${ref}/md5.out" | cmp -s - "${ref}/md5.sorted" || { echo "hotupdate: the reference's MD5 check failed" >&2; exit 1; }
  checked=$(date +%s.%N)
  xargs -d '\n' -P "${cores}" -n 1 unzip -q -o -d "${ref}/out" < "${ref}/paths.list"
  stop=$(date +%s.%N)
  awk -v a="${start}" -v b="${fetched}" -v c="${checked}" -v d="${stop}" \
    'BEGIN { printf "%.3f curl %.2f s, md5sum %.2f s, unzip %.2f s\n", d - a, b - a, c - b, d - c }'
}

summary=()
for tree in "${trees[@]}"; do
  cdn="http://127.0.0.1:${port}/cdn/${tree}"
  package="${work}/package-${tree}"
  rm -rf "${package}"
  cp -r "${work}/package" "${package}"
  printf '{"maintenance": {"error_code": 1}, "update": {"version": "%s", "urls": ["%s"]}}' "${version}" "${cdn}" \
    > "${work}/serve-${tree}.json"
  rm -rf "${work}/state"
  "${zvserve}" --port 0 --keys "${package}/keys.json" --config "${work}/serve-${tree}.json" \
    --state-dir "${work}/state" > "${work}/zvserve-${tree}.out" &
  serve_pid=$!
  pids+=("${serve_pid}")
  for _ in $(seq 100); do grep -q "listening on" "${work}/zvserve-${tree}.out" 2>/dev/null && break; sleep 0.05; done
  server=$(sed -n 's/^zvserve: listening on //p' "${work}/zvserve-${tree}.out")
  "${root}/scripts/point_package.sh" "${package}" "${server}"

  ref="${work}/reference-${tree}"
  mkdir -p "${ref}"
  "${zvpack}" list "${work}/cdn/${tree}/version.txt" | awk -F '\t' '$5 == 0' > "${ref}/entries.tsv"
  awk -F '\t' -v url="${cdn}/res_bundle_data.dat" -v dir="${ref}/zips" \
    '{ if (NR > 1) print "next"; printf "url = \"%s\"\nheader = \"Range: bytes=%s-%s\"\noutput = \"%s/%s\"\n", url, $6, $7, dir, $1 }' \
    "${ref}/entries.tsv" > "${ref}/curl.cfg"
  awk -F '\t' -v dir="${ref}/zips" '{ printf "%s/%s\n", dir, $1 }' "${ref}/entries.tsv" > "${ref}/paths.list"
  awk -F '\t' -v dir="${ref}/zips" '{ printf "%s  %s/%s\n", $2, dir, $1 }' "${ref}/entries.tsv" | sort -k 2 > "${ref}/md5.sorted"
  archives=$(wc -l < "${ref}/entries.tsv")
  # md5sum takes several files per process (few processes for many small archives), yet at
  # least four batches per core so that every core has work to the end.
  batch=$(((archives + 4 * cores - 1) / (4 * cores)))
  bytes=$(awk -F '\t' '{ s += $3 } END { print s }' "${ref}/entries.tsv")

  echo "== hotupdate: ${tree} tree: ${archives} archives, $(awk -v b="${bytes}" 'BEGIN { printf "%.1f", b / 1048576 }') MB, ${rounds} rounds"
  players=() references=() ratios=() peaks=()
  for ((round = 1; round <= rounds; ++round)); do
    # Alternating which one goes first, so that neither always meets a warm or a busy disk.
    if [ $((round % 2)) -eq 1 ]; then
      p=$(player_round "${tree}" "${package}")
      r=$(reference_round "${tree}")
    else
      r=$(reference_round "${tree}")
      p=$(player_round "${tree}" "${package}")
    fi
    phases=${r#* }
    r=${r%% *}
    peak=$(peak_kb "${work}/player.time")
    players+=("${p}") references+=("${r}") peaks+=("${peak}")
    ratios+=("$(awk -v p="${p}" -v r="${r}" 'BEGIN { print p / r }')")
    printf '   round %d: player %.2f s, reference %.2f s (%s), ratio %.2f, player peak %.1f MB\n' \
      "${round}" "${p}" "${r}" "${phases}" "${ratios[-1]}" "$(awk -v k="${peak}" 'BEGIN { print k / 1024 }')"
  done
  # The same player with nothing left to update: its peak is the fixed base of the memory bound.
  /usr/bin/time -v -o "${work}/base.time" "${zvshell}" --package "${package}" --data "${work}/data" \
    --seconds 60 > /dev/null 2>&1 || true
  base_kb=$(peak_kb "${work}/base.time")
  rm -rf "${work}/data" "${ref}/zips" "${ref}/out"
  kill "${serve_pid}" 2>/dev/null || true
  wait "${serve_pid}" 2>/dev/null || true

  echo "   the player's phases in round ${rounds}:"
  grep -E '^update: .* done' "${work}/player.out" | sed 's/^/     /'
  read -r pm pmin pmax <<< "$(stats "${players[@]}")"
  read -r rm_ rmin rmax <<< "$(stats "${references[@]}")"
  read -r qm qmin qmax <<< "$(stats "${ratios[@]}")"
  read -r mm mmin mmax <<< "$(stats "${peaks[@]}")"
  line=$(awk -v t="${tree}" -v pm="${pm}" -v pmin="${pmin}" -v pmax="${pmax}" -v rm="${rm_}" -v rmin="${rmin}" \
      -v rmax="${rmax}" -v qm="${qm}" -v qmin="${qmin}" -v qmax="${qmax}" -v mm="${mm}" -v mmax="${mmax}" \
      -v base="${base_kb}" -v head="${memory_headroom_kb}" -v goal="${goal}" -v cores="${cores}" 'BEGIN {
    printf "hotupdate[%s]: player    median %6.2f s  (min %.2f, max %.2f)  version number to rewritten manifest\n", t, pm, pmin, pmax
    printf "hotupdate[%s]: reference median %6.2f s  (min %.2f, max %.2f)  curl --parallel-max 10, then md5sum and unzip with xargs -P %d\n", t, rm, rmin, rmax, cores
    printf "hotupdate[%s]: player / reference median %.2f  (min %.2f, max %.2f)  goal: at most %.2f: %s\n", t, qm, qmin, qmax, goal, (qmax <= goal) ? "met" : (qm <= goal ? "met by the median" : "NOT met")
    bound = base + head
    printf "hotupdate[%s]: player peak memory median %.1f MB (max %.1f MB); bound: base %.1f MB + 64 MB = %.1f MB: %s\n", t, mm / 1024, mmax / 1024, base / 1024, bound / 1024, (mmax <= bound) ? "within" : "OVER"
  }')
  echo "${line}"
  summary+=("${line}")
done

echo "== hotupdate: summary (${rounds} rounds per tree, ${cores} cores)"
printf '%s\n' "${summary[@]}"
