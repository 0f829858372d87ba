#include "core/video/proxy/proxy_config.h"

#include <mutex>
#include <shared_mutex>

namespace quorble::core {

// Defined by the proxy manager: raises its generation if it exists.
void note_proxy_config_changed();

namespace {

struct ConfigSlot {
  std::shared_mutex mutex;
  ProxyConfig value;
};

ConfigSlot& slot() {
  static ConfigSlot s;
  return s;
}

constexpr std::string_view kProxyConfigNames[] = {"Original", "FullHD", "HalfHD", "QuarterHD", "LowRes"};
constexpr std::uint32_t kEdges[] = {16384, 1920, 1280, 960, 640};

}  // namespace

std::string_view proxy_resolution_name(ProxyResolution resolution) noexcept {
  return kProxyConfigNames[static_cast<std::size_t>(resolution)];
}

std::optional<ProxyResolution> parse_proxy_resolution(std::string_view name) noexcept {
  for (std::size_t i = 0; i < std::size(kProxyConfigNames); ++i)
    if (kProxyConfigNames[i] == name) return static_cast<ProxyResolution>(i);
  return std::nullopt;
}

std::uint32_t proxy_resolution_max_edge(ProxyResolution resolution) noexcept {
  return kEdges[static_cast<std::size_t>(resolution)];
}

ProxyConfig get_proxy_config() {
  std::shared_lock lock(slot().mutex);
  return slot().value;
}

void set_proxy_config(bool enabled, ProxyResolution resolution) {
  const ProxyConfig next{enabled, resolution};
  {
    std::unique_lock lock(slot().mutex);
    if (slot().value == next) return;
    slot().value = next;
  }
  note_proxy_config_changed();
}

}  // namespace quorble::core
