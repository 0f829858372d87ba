#!/usr/bin/env bash
# Fetches the icon font (the Tabler Icons webfont package at one pinned
# version) with `npm pack`, checks the archive against the pinned SHA-256 and
# puts only its TTF into the cache folder, under a name that carries the
# version. A second run finds the font and does nothing. A wrong checksum
# stops with an error and leaves no font behind; the font appears in one
# rename, so a broken run never leaves half a file under the final name.
#
# Usage: fetch-icon-font.sh [cache folder]   (default /var/cache/quorble-src/tabler-icons)
set -euo pipefail

ICON_FONT_PACKAGE=@tabler/icons-webfont
ICON_FONT_VERSION=3.49.0
ICON_FONT_SHA256=48c69c65a5f9013d482a17cab8899a09dcaec50750d1ac7324eb63a061fffb82
ICON_FONT_DIR=${1:-/var/cache/quorble-src/tabler-icons}
ICON_FONT_FILE="$ICON_FONT_DIR/tabler-icons-$ICON_FONT_VERSION.ttf"

if [ -f "$ICON_FONT_FILE" ]; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch-icon-font: npm is needed to fetch $ICON_FONT_PACKAGE@$ICON_FONT_VERSION" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "fetch-icon-font: fetching $ICON_FONT_PACKAGE@$ICON_FONT_VERSION"
(cd "$work" && npm pack --silent "$ICON_FONT_PACKAGE@$ICON_FONT_VERSION" >/dev/null)
tarball=$(find "$work" -maxdepth 1 -name '*.tgz' -print -quit)
if [ -z "$tarball" ]; then
  echo "fetch-icon-font: npm pack produced no archive" >&2
  exit 1
fi
actual=$(sha256sum "$tarball" | cut -d' ' -f1)
if [ "$actual" != "$ICON_FONT_SHA256" ]; then
  echo "fetch-icon-font: checksum mismatch for $ICON_FONT_PACKAGE@$ICON_FONT_VERSION:" \
       "expected $ICON_FONT_SHA256, got $actual; nothing was installed" >&2
  exit 1
fi
mkdir -p "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked" package/dist/fonts/tabler-icons.ttf

mkdir -p "$ICON_FONT_DIR"
partial="$ICON_FONT_DIR/.tabler-icons-$ICON_FONT_VERSION.ttf.partial.$$"
trap 'rm -rf "$work"; rm -f "$partial"' EXIT
install -m 0644 "$work/unpacked/package/dist/fonts/tabler-icons.ttf" "$partial"
sync "$partial" 2>/dev/null || true
mv -f "$partial" "$ICON_FONT_FILE"
echo "fetch-icon-font: installed $ICON_FONT_FILE"
