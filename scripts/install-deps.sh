#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quorble needs.
# Idempotent: does nothing when all packages are present; otherwise runs
# `apt-get update` once and installs what is missing. Runs as root or via sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build ccache pkg-config g++ git lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  nlohmann-json3-dev libtomlplusplus-dev liblua5.4-dev libxxhash-dev liblz4-dev
  uuid-dev libexpected-dev libfmt-dev libspdlog-dev libicu-dev libssl-dev
  # text and fonts
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core
  # GPU, window and tessellation
  mesa-vulkan-drivers libvulkan-dev vulkan-validationlayers libshaderc-dev glslang-dev
  libsdl2-dev xvfb xauth libglu1-mesa-dev
  # images (PNG/JPEG decoding and writing, SVG rasterising)
  libstb-dev librsvg2-dev libpng-dev zlib1g-dev
  # media: in-process decoding and probing, and the ffmpeg/ffprobe executables
  ffmpeg libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
