#include "core/media/media_keys.h"

#include <limits>

#include <fmt/format.h>

#include "core/base/hash.h"

namespace quorble::core {

void MediaSampleKey::hash_into(SipHasher13& hasher) const noexcept {
  hasher.write_u64(sample_index);
  hasher.write_i64(timestamp_micros);
}

std::string MediaTextureKey::cache_key() const {
  return fmt::format("video:v2:{}:{}:{}:{}:{}", asset_id, asset_version, source_identity,
                     sample_index, timestamp_micros);
}

namespace {

// An optional sign then one or more ASCII digits, within range; leading
// zeros are fine, nothing else is (no spaces).
template <class I>
bool parse_decimal(std::string_view text, I& out) noexcept {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    if (negative && !std::numeric_limits<I>::is_signed) return false;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Accumulate the magnitude in u64; the signed minimum's magnitude fits.
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if constexpr (std::numeric_limits<I>::is_signed) {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
    if (negative) {
      if (magnitude > max + 1) return false;
      out = magnitude == max + 1 ? std::numeric_limits<I>::min()
                                 : -static_cast<I>(magnitude);
    } else {
      if (magnitude > max) return false;
      out = static_cast<I>(magnitude);
    }
  } else {
    out = magnitude;
  }
  return true;
}

}  // namespace

std::optional<MediaTextureKey> MediaTextureKey::parse_cache_key(std::string_view text) noexcept {
  std::string_view pieces[7];
  std::size_t count = 0;
  for (;;) {
    const auto colon = text.find(':');
    if (count == 7) return std::nullopt;
    pieces[count++] = text.substr(0, colon);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (count != 7 || pieces[0] != "video" || pieces[1] != "v2") return std::nullopt;
  MediaTextureKey key;
  if (!parse_decimal(pieces[2], key.asset_id) || !parse_decimal(pieces[3], key.asset_version) ||
      !parse_decimal(pieces[4], key.source_identity) ||
      !parse_decimal(pieces[5], key.sample_index) ||
      !parse_decimal(pieces[6], key.timestamp_micros))
    return std::nullopt;
  return key;
}

std::string image_texture_key(std::uint64_t asset_id, std::uint64_t asset_version,
                              std::uint64_t source_identity) {
  return fmt::format("image:v2:{}:{}:{}", asset_id, asset_version, source_identity);
}

std::string_view media_decode_backend_name(MediaDecodeBackend backend) noexcept {
  switch (backend) {
    case MediaDecodeBackend::AvFoundation: return "AvFoundation";
    case MediaDecodeBackend::Ffmpeg: return "Ffmpeg";
    case MediaDecodeBackend::ProxyFrames: return "ProxyFrames";
  }
  return "";
}

}  // namespace quorble::core
