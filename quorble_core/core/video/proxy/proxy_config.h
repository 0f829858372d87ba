#pragma once

// Whether media proxies are used and their size class: one value for the
// whole process, stored in the project document under "proxy_config".

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorble::core {

enum class ProxyResolution : std::uint8_t { Original, FullHD, HalfHD, QuarterHD, LowRes };

// "Original", "FullHD", ...: the text and JSON form.
std::string_view proxy_resolution_name(ProxyResolution resolution) noexcept;
std::optional<ProxyResolution> parse_proxy_resolution(std::string_view name) noexcept;
// Longest side of a proxy: 16384, 1920, 1280, 960, 640.
std::uint32_t proxy_resolution_max_edge(ProxyResolution resolution) noexcept;

struct ProxyConfig {
  bool enabled = true;
  ProxyResolution resolution = ProxyResolution::FullHD;
  bool operator==(const ProxyConfig&) const = default;
};

ProxyConfig get_proxy_config();
// Stores the configuration; an effective change raises the proxy
// manager's configuration generation (when the manager exists), which
// cancels queued jobs and stops a running one from publishing.
void set_proxy_config(bool enabled, ProxyResolution resolution);

}  // namespace quorble::core
