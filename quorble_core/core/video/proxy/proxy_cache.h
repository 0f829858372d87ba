#pragma once

// The proxy cache folders: "<folder of S>/.media_cache/<H>/<resolution>"
// beside each source S, H a hash of the source version, holding
// "proxy.mov" and the "complete" marker written after it. A proxy is
// usable exactly when both exist.

#include <filesystem>
#include <optional>

#include "core/video/proxy/proxy_config.h"

namespace quorble::core {

inline constexpr std::string_view kProxyQualityKey = "proxy-v6";

// H is SipHash-1-3 (zero keys) over the source's fingerprint fields (or,
// when it cannot be fingerprinted, the path text and 0xFF) followed by
// "proxy-v6" and 0xFF, in lower-case hex. Creates nothing.
std::filesystem::path get_media_cache_dir(const std::filesystem::path& source,
                                          ProxyResolution resolution);

// The usable proxy of `source` for the current configuration; none when
// proxies are off, the source has alpha, or no finished proxy exists.
std::optional<std::filesystem::path> check_media_cache(const std::filesystem::path& source);

}  // namespace quorble::core
