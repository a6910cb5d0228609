# Sourced: cpp_build_dir prints the build directory that holds bin/tarvo-vectors, building it in build/vectors
# when TARVO_BUILD_DIR is not set.
cpp_build_dir() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
  if [ -n "${TARVO_BUILD_DIR:-}" ]; then
    echo "$TARVO_BUILD_DIR"
    return
  fi
  local build=$root/build/vectors
  cmake -G Ninja -S "$root" -B "$build" -DTARVO_HOST=OFF -DTARVO_DOMAIN_ONLY=ON -DTARVO_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$build" --target tarvo-vectors -- -j2 >&2
  echo "$build"
}
