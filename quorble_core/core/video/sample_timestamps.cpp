#include "core/video/sample_timestamps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/media/child_process.h"
#include "core/media/fingerprint.h"
#include "core/media/media_tools.h"
#include "core/video/probe.h"

namespace quorble::core {

namespace {

constexpr std::size_t kMaxEntries = 64;
constexpr double kMinSpacing = 5e-7;
// Listing every frame decodes the whole stream; a long file takes a while,
// a hung one is stopped.
constexpr std::chrono::minutes kProbeDeadline{10};

struct Cache {
  std::mutex mutex;
  std::map<std::pair<std::filesystem::path, std::uint64_t>, SampleTimestamps> lists;
};

Cache& cache() {
  static Cache c;
  return c;
}

const SampleTimestamps& empty_list() {
  static const SampleTimestamps empty = std::make_shared<const std::vector<double>>();
  return empty;
}

}  // namespace

SampleTimestamps video_sample_timestamps_for_source(const std::filesystem::path& path,
                                                    std::uint64_t source_identity) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  const auto it = c.lists.find({path, source_identity});
  return it == c.lists.end() ? empty_list() : it->second;
}

SampleTimestamps video_sample_timestamps(const std::filesystem::path& path) {
  return video_sample_timestamps_for_source(path, source_identity_of(path));
}

void cache_video_sample_timestamps(const std::filesystem::path& path,
                                   std::uint64_t source_identity, std::vector<double> timestamps) {
  auto list = std::make_shared<const std::vector<double>>(std::move(timestamps));
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.lists.size() >= kMaxEntries) c.lists.clear();
  c.lists.insert_or_assign({path, source_identity}, std::move(list));
}

tl::expected<std::vector<double>, SampleTimestampError> parse_sample_timestamps(
    std::string_view ffprobe_json) {
  const auto doc = nlohmann::json::parse(ffprobe_json, nullptr, false);
  if (doc.is_discarded())
    return tl::unexpected(SampleTimestampError{"ffprobe returned invalid JSON for VFR sample timestamps"});
  std::vector<double> times;
  if (doc.is_object()) {
    const auto frames = doc.find("frames");
    if (frames != doc.end() && frames->is_array()) {
      times.reserve(frames->size());
      for (const auto& frame : *frames) {
        if (!frame.is_object()) continue;
        const nlohmann::json* text = nullptr;
        if (auto b = frame.find("best_effort_timestamp_time"); b != frame.end() && b->is_string())
          text = &*b;
        else if (auto p = frame.find("pkt_pts_time"); p != frame.end() && p->is_string())
          text = &*p;
        if (!text) continue;
        double t = 0.0;
        if (!parse_float_text(text->get_ref<const std::string&>(), t)) continue;
        if (!std::isfinite(t) || t < 0.0) continue;
        times.push_back(t == 0.0 ? 0.0 : t);
      }
    }
  }
  std::sort(times.begin(), times.end());
  std::vector<double> kept;
  kept.reserve(times.size());
  for (const double t : times)
    if (kept.empty() || t - kept.back() >= kMinSpacing) kept.push_back(t);
  return kept;
}

tl::expected<void, SampleTimestampError> probe_and_cache_video_sample_timestamps(
    const std::filesystem::path& path) {
  const std::uint64_t identity = source_identity_of(path);
  {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (c.lists.contains({path, identity})) return {};
  }
  MediaArguments args(MediaTool::Ffprobe);
  args.add({"-v", "error", "-select_streams", "v:0", "-show_entries",
            "frame=best_effort_timestamp_time,pkt_pts_time", "-of", "json"})
      .input(path);
  const auto run = run_process(media_tool_executable(MediaTool::Ffprobe), args.words(),
                               RunOptions::within(kProbeDeadline));
  if (!run)
    return tl::unexpected(SampleTimestampError{"ffprobe could not read VFR sample timestamps"});
  if (!run->exit.success())
    return tl::unexpected(SampleTimestampError{"ffprobe failed to read VFR sample timestamps"});
  auto list = parse_sample_timestamps(run->stdout_bytes);
  if (!list) return tl::unexpected(list.error());
  cache_video_sample_timestamps(path, identity, std::move(*list));
  return {};
}

}  // namespace quorble::core
