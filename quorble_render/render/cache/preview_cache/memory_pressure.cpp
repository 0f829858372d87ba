#include "render/cache/preview_cache/memory_pressure.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "render/cache/preview_cache/preview_cache.h"

namespace quorble::render::preview_cache {

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<double> number_after(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc() || ptr == rest.data()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> parse_psi_some_avg10(std::string_view text) {
  const auto line = text.find("some ");
  if (line == std::string_view::npos) return std::nullopt;
  const auto end = text.find('\n', line);
  return number_after(text.substr(line, end == std::string_view::npos ? text.npos : end - line), "avg10=");
}

std::optional<double> parse_mem_available_fraction(std::string_view text) {
  auto total = number_after(text, "MemTotal:");
  auto available = number_after(text, "MemAvailable:");
  if (!total || !available || *total <= 0) return std::nullopt;
  return *available / *total;
}

bool MemoryPressureMonitor::warning_now() const {
  if (auto psi = parse_psi_some_avg10(read_text(psi_path_))) return *psi > kPsiWarnPercent;
  if (auto fraction = parse_mem_available_fraction(read_text(meminfo_path_))) {
    return *fraction < kAvailableWarnFraction;
  }
  return false;
}

std::optional<std::uint8_t> MemoryPressureMonitor::update(bool warning, Clock::time_point now) {
  if (warning) {
    last_warning_ = now;
    if (!warned_) {
      warned_ = true;
      return 2;
    }
    return std::nullopt;
  }
  if (warned_ && last_warning_ && now - *last_warning_ >= std::chrono::seconds(5)) {
    warned_ = false;
    return 0;
  }
  return std::nullopt;
}

void MemoryPressureMonitor::poll(PreviewCache& cache, std::optional<std::uint32_t> keep, Clock::time_point now) {
  // The files are cheap but not free; once a second is enough for a signal
  // whose reaction lasts five.
  if (last_read_ && now - *last_read_ < std::chrono::seconds(1)) return;
  last_read_ = now;
  if (auto level = update(warning_now(), now)) cache.apply_memory_pressure(*level, keep);
}

}  // namespace quorble::render::preview_cache
