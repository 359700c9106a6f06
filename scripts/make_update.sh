#!/usr/bin/env bash
# Builds the demo's two resource versions with zvpack:
#   OUT/package  version 1 of examples/game, as it ships in the app (with its seed manifest)
#   OUT/cdn      version 2 (examples/game with examples/update laid over it), as the update server
#                publishes it
# Usage: scripts/make_update.sh OUT [ZVPACK]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
zvpack="${2:-${root}/build/tools/zvpack/zvpack}"
mkdir -p "${out}"
rm -rf "${out}/package" "${out}/cdn" "${out}/cdn-v1" "${out}/tree-v2"

"${zvpack}" package --tree "${root}/examples/game" --out "${out}/package" --encrypt-scripts
# The package's seed manifest is version 1's: what the app ships is what it compares against.
"${zvpack}" publish --tree "${root}/examples/game" --out "${out}/cdn-v1" --version 1 \
  --package "${out}/package" --encrypt-scripts
rm -rf "${out}/cdn-v1"

cp -r "${root}/examples/game" "${out}/tree-v2"
cp -r "${root}/examples/update/." "${out}/tree-v2/"
rm -f "${out}/tree-v2/README.md"
"${zvpack}" publish --tree "${out}/tree-v2" --out "${out}/cdn" --version 2 --encrypt-scripts
rm -rf "${out}/tree-v2"
