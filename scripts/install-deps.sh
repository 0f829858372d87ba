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
  # text and fonts; the text tests name DejaVu (Latin) and Droid Sans
  # Fallback (CJK without Latin letters) by path
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-droid-fallback
  # GPU, window and tessellation
  mesa-vulkan-drivers libvulkan-dev vulkan-validationlayers libshaderc-dev glslang-dev
  libsdl2-dev xvfb xauth libglu1-mesa-dev
  # images (PNG/JPEG decoding and writing, SVG rasterising)
  libstb-dev librsvg2-dev libpng-dev zlib1g-dev
  # media: in-process decoding and probing, and the ffmpeg/ffprobe executables
  ffmpeg libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev
  # UI fonts found through fontconfig: Latin, Japanese and colour emoji
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
)

# Dear ImGui is built from Debian's source package as our own static library
# (32-bit characters, our configuration, FreeType glyphs): the packaged
# library is built with 16-bit characters and turns emoji into U+FFFD. The
# build unpacks the archive kept here.
IMGUI_SOURCE_DIR=/var/cache/quorble-src/imgui
IMGUI_SOURCES_LIST=/etc/apt/sources.list.d/quorble-src.sources

# The icon font comes from the npm registry (scripts/fetch-icon-font.sh pins
# its version and checksum). Debian's npm is installed only when no npm
# command exists, so an npm that came with another Node.js install is used
# as it is and never fought over.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(npm)
fi
ICON_FONT_SCRIPT="$(dirname "${BASH_SOURCE[0]}")/fetch-icon-font.sh"
ICON_FONT_VERSION=$(awk -F= '$1 == "ICON_FONT_VERSION" {print $2; exit}' "$ICON_FONT_SCRIPT")
ICON_FONT_FILE=/var/cache/quorble-src/tabler-icons/tabler-icons-$ICON_FONT_VERSION.ttf

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

imgui_missing=0
if ! ls "$IMGUI_SOURCE_DIR"/imgui_1.86*.orig.tar.* >/dev/null 2>&1; then
  imgui_missing=1
fi

icon_font_missing=0
if [ ! -f "$ICON_FONT_FILE" ]; then
  icon_font_missing=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $imgui_missing -eq 0 ] && [ $icon_font_missing -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
if [ $imgui_missing -eq 1 ] && [ ! -f "$IMGUI_SOURCES_LIST" ]; then
  # The source entry reuses the mirror the machine's own binary entries name.
  mirror=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    mirror=$(awk '$1 == "URIs:" {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}')
  fi
  if [ -z "$mirror" ]; then
    echo "install-deps: no Debian mirror found in the apt sources for the imgui source package" >&2
    exit 1
  fi
  $SUDO tee "$IMGUI_SOURCES_LIST" >/dev/null <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi
if [ ${#missing[@]} -gt 0 ] || [ $imgui_missing -eq 1 ]; then
  $SUDO apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ $imgui_missing -eq 1 ]; then
  echo "install-deps: fetching the imgui 1.86 source package"
  $SUDO mkdir -p "$IMGUI_SOURCE_DIR"
  (cd "$IMGUI_SOURCE_DIR" && $SUDO apt-get source --download-only imgui=1.86+ds-1)
fi
if [ $icon_font_missing -eq 1 ]; then
  $SUDO bash "$ICON_FONT_SCRIPT"
fi
