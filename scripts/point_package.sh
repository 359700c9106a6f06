#!/usr/bin/env bash
# Turns on the remote start-up checks of a package and points them at a zvserve.
# Usage: scripts/point_package.sh PKGDIR http://127.0.0.1:PORT
set -euo pipefail
config="$1/config.txt"
server="$2"
sed -i -E -e 's#"UpdateCheck": "[^"]*"#"UpdateCheck": "true"#' \
  -e "s#\"UpdateUrl\": \"[^\"]*\"#\"UpdateUrl\": \"${server}/UpdateUrl\"#" \
  -e "s#\"CheckStopServerUrl\": \"[^\"]*\"#\"CheckStopServerUrl\": \"${server}/CheckStopServerUrl\"#" \
  "${config}"
grep -q "\"UpdateUrl\": \"${server}/UpdateUrl\"" "${config}" || { echo "point_package: ${config} has no UpdateUrl to set"; exit 2; }
