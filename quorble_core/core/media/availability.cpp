#include "core/media/availability.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include <fmt/format.h>

#include "core/base/numeric.h"

namespace quorble::core {

std::string_view AssetAvailability::status_message_key() const noexcept {
  static constexpr std::string_view kKeys[] = {
      "media.status.available", "media.status.missing", "media.status.changed_on_disk",
      "media.status.unsupported", "media.status.proxy_unavailable"};
  return kKeys[state.index()];
}

namespace {

bool regular_file_at(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

AssetAvailability check_asset_availability(const AvailabilityFacts& f) {
  static const std::optional<std::string> kNoText;
  static const std::optional<MediaSourceFingerprint> kNoFingerprint;
  static const std::optional<ProxyArtifactMetadata> kNoProxy;
  const auto& path = f.file_path ? *f.file_path : kNoText;
  const auto& stored = f.stored_fingerprint ? *f.stored_fingerprint : kNoFingerprint;
  const auto& probe_error = f.probe_error_code ? *f.probe_error_code : kNoText;
  const auto& proxy = f.proxy_metadata ? *f.proxy_metadata : kNoProxy;

  if (f.asset_type == AssetType::Composition) return {AssetAvailable{}};
  if (!path) return {AssetMissing{stored, std::nullopt}};
  const auto read = MediaSourceFingerprint::read(*path);
  if (!read) {
    const int e = read.error().os_error;
    if (e == ENOENT || e == ENOTDIR) return {AssetMissing{stored, *path}};
    return {AssetUnsupported{"media.source_unreadable"}};
  }
  if (probe_error) return {AssetUnsupported{*probe_error}};
  if (!stored || stored->same_content(*read)) {
    if (proxy && proxy->artifact_path && !regular_file_at(*proxy->artifact_path))
      return {AssetProxyUnavailable{stored.value_or(*read)}};
    return {AssetAvailable{*read}};
  }
  return {AssetChangedOnDisk{*stored, *read}};
}

std::optional<AssetAvailability> known_asset_availability(const AvailabilityFacts& f) {
  if (f.asset_type == AssetType::Composition) return AssetAvailability{AssetAvailable{}};
  if (f.probe_error_code && *f.probe_error_code)
    return AssetAvailability{AssetUnsupported{**f.probe_error_code}};
  if (f.stored_fingerprint && *f.stored_fingerprint)
    return AssetAvailability{AssetAvailable{**f.stored_fingerprint}};
  return std::nullopt;
}

std::string duration_display(const AssetMetadata& metadata) {
  double duration = 0.0;
  if (const auto* v = std::get_if<VideoMetadata>(&metadata)) duration = v->duration_secs;
  else if (const auto* a = std::get_if<AudioMetadata>(&metadata)) duration = a->duration_secs;
  else if (const auto* c = std::get_if<CompositionMetadata>(&metadata)) duration = c->duration_secs;
  else return "-";
  const std::uint64_t whole = saturating_cast<std::uint64_t>(std::trunc(duration));
  const std::uint64_t hours = whole / 3600, minutes = (whole % 3600) / 60, seconds = whole % 60;
  const std::uint32_t hundredths =
      saturating_cast<std::uint32_t>(std::trunc((duration - static_cast<double>(whole)) * 100.0));
  if (whole >= 3600) return fmt::format("{:02}:{:02}:{:02}.{:02}", hours, minutes, seconds, hundredths);
  return fmt::format("{:02}:{:02}.{:02}", minutes, seconds, hundredths);
}

std::string file_size_display(const std::optional<std::string>& file_path) {
  if (!file_path) return "-";
  struct stat st{};
  if (::stat(file_path->c_str(), &st) != 0) return "N/A";
  const auto n = static_cast<std::uint64_t>(st.st_size);
  const double d = static_cast<double>(n);
  if (n >= 1073741824ull) return fmt::format("{:.1f} GB", d / 1073741824.0);
  if (n >= 1048576ull) return fmt::format("{:.1f} MB", d / 1048576.0);
  if (n >= 1024ull) return fmt::format("{:.1f} KB", d / 1024.0);
  return fmt::format("{} B", n);
}

std::string dimensions_display(const AssetMetadata& metadata) {
  if (const auto* v = std::get_if<VideoMetadata>(&metadata)) return fmt::format("{}×{}", v->width, v->height);
  if (const auto* i = std::get_if<ImageMetadata>(&metadata)) return fmt::format("{}×{}", i->width, i->height);
  if (const auto* c = std::get_if<CompositionMetadata>(&metadata))
    return fmt::format("{}×{}", c->width, c->height);
  return "-";
}

}  // namespace quorble::core
