#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the editor.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$(nproc)"

if [ -x "$build_dir/quorble/quorble" ]; then
  # The build writes the bundled sample beside the program folder; the
  # editor opens it the way it opens a listed sample (untitled).
  sample="$build_dir/share/quorble/Samples/Quorble Sample.quorble"
  if [ -f "$sample" ]; then
    exec "$build_dir/quorble/quorble" "$sample"
  fi
  exec "$build_dir/quorble/quorble"
fi
echo "The editor application is not built yet. What there is to run:"
find "$build_dir" -maxdepth 2 -type f -perm -u+x \( -name '*_tests' -o -name '*_bench' \) | sort | sed 's/^/  /'
