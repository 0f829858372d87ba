#include "core/video/proxy/proxy_cache.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "core/base/hash.h"
#include "core/base/text.h"
#include "core/media/fingerprint.h"
#include "core/video/probe.h"

namespace quorble::core {

std::filesystem::path get_media_cache_dir(const std::filesystem::path& source,
                                          ProxyResolution resolution) {
  Hasher h;
  if (const auto fp = MediaSourceFingerprint::read(source)) {
    h.write_u64(fp->size_bytes);
    h.write_u64(static_cast<std::uint64_t>(fp->modified_unix_nanos));
    h.write_u64(static_cast<std::uint64_t>(fp->modified_unix_nanos >> 64));
    h.write_u64(fp->sampled_content_hash);
  } else {
    h.write_str(utf8_lossy(source.native()));
  }
  h.write_str(kProxyQualityKey);
  const std::filesystem::path parent = source.has_parent_path() ? source.parent_path() : source;
  return parent / ".media_cache" / fmt::format("{:x}", h.finish()) /
         std::string(proxy_resolution_name(resolution));
}

std::optional<std::filesystem::path> check_media_cache(const std::filesystem::path& source) {
  const ProxyConfig config = get_proxy_config();
  if (!config.enabled) return std::nullopt;
  if (const auto meta = probe_video(source); meta && meta->has_alpha) return std::nullopt;
  const auto dir = get_media_cache_dir(source, config.resolution);
  struct stat st{};
  const auto proxy = dir / "proxy.mov";
  if (::stat(proxy.c_str(), &st) != 0) return std::nullopt;
  if (::stat((dir / "complete").c_str(), &st) != 0) return std::nullopt;
  return proxy;
}

}  // namespace quorble::core
