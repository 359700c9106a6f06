#!/usr/bin/env bash
# Writes docs/lua-api.md, the reference of every class the shell binds to Lua, from the bindings
# themselves (`zvshell --lua-api`); builds zvshell first when needed (in build/, or $ZV_BUILD_DIR).
# The ctest lua_api_reference fails until the file written here is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZV_BUILD_DIR:-build}"
if [ ! -f "${build}/build.ninja" ] && [ ! -f "${build}/Makefile" ]; then
  cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "${build}" --target zvshell -j "${ZV_JOBS:-6}" >/dev/null
mkdir -p docs
"${build}/tools/zvshell/zvshell" --lua-api >docs/lua-api.md.tmp
mv docs/lua-api.md.tmp docs/lua-api.md
echo "wrote docs/lua-api.md ($(grep -c '^### ' docs/lua-api.md) classes and enumerations)"
