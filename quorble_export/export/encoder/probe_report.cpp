#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "export/encoder/verify.h"

namespace quorble::export_::encoder {

namespace {

tl::expected<void, ExportError> fail(std::string message) { return tl::unexpected(ExportError(std::move(message))); }

bool dimension_matches(const nlohmann::json& stream, const char* key, std::uint32_t expected) {
  const auto it = stream.find(key);
  if (it == stream.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>() == expected;
  const auto v = it->get<std::int64_t>();
  return v >= 0 && std::uint64_t(v) == expected;
}

bool has_codec_type(const nlohmann::json& stream, std::string_view type) {
  if (!stream.is_object()) return false;
  const auto it = stream.find("codec_type");
  return it != stream.end() && it->is_string() && it->get_ref<const std::string&>() == type;
}

std::vector<std::string_view> accepted_containers(VideoContainer container) {
  switch (container) {
    case VideoContainer::Mp4: return {"mp4", "mov"};
    case VideoContainer::Mov: return {"mov"};
    case VideoContainer::Mkv: return {"matroska"};
    case VideoContainer::Avi: return {"avi"};
  }
  return {};
}

}  // namespace

tl::expected<void, ExportError> verify_reported_duration(std::uint32_t frames_per_second, double reported,
                                                         double expected) {
  if (!(reported > 0.0) || !std::isfinite(reported)) return fail("encoded artifact duration is not positive and finite");
  const double rate = frames_per_second == 0 ? 1.0 : double(frames_per_second);
  const double tolerance = std::fmax(2.0 / rate, 0.05);
  if (std::fabs(reported - expected) > tolerance)
    return fail(fmt::format("encoded artifact duration {:.6f}s does not match planned duration {:.6f}s", reported,
                            expected));
  return {};
}

tl::expected<void, ExportError> check_probe_report(std::string_view json_text, const coordinator::ExportPlan& plan) {
  const auto* video = plan.video();
  if (!video) return fail("encoded artifact verification requires a video plan");
  auto parsed = core::parse_json(json_text);
  if (!parsed) return tl::unexpected(ExportError(parsed.error().text()).context("parse ffprobe artifact verification"));
  const nlohmann::json& root = *parsed;
  const auto streams_it = root.is_object() ? root.find("streams") : root.end();
  if (!root.is_object() || streams_it == root.end() || !streams_it->is_array())
    return fail("encoded artifact has no streams");
  const nlohmann::json& streams = *streams_it;
  const nlohmann::json* video_stream = nullptr;
  for (const auto& s : streams)
    if (has_codec_type(s, "video")) {
      video_stream = &s;
      break;
    }
  if (!video_stream) return fail("encoded artifact has no video stream");
  if (!dimension_matches(*video_stream, "width", plan.width) || !dimension_matches(*video_stream, "height", plan.height))
    return fail("encoded artifact dimensions do not match the export plan");
  if (plan.has_audio) {
    const bool any_audio = std::any_of(streams.begin(), streams.end(), [](const auto& s) { return has_codec_type(s, "audio"); });
    if (!any_audio) return fail("encoded artifact has no planned audio stream");
  }
  const auto format_it = root.find("format");
  const nlohmann::json* format = format_it != root.end() && format_it->is_object() ? &*format_it : nullptr;
  const auto duration_it = format ? format->find("duration") : root.end();
  if (!format || duration_it == format->end() || !duration_it->is_string())
    return fail("encoded artifact has no reported duration");
  const std::string& duration_text = duration_it->get_ref<const std::string&>();
  double duration = 0.0;
  const auto [end, ec] = std::from_chars(duration_text.data(), duration_text.data() + duration_text.size(), duration);
  if (ec != std::errc() || end != duration_text.data() + duration_text.size() || duration_text.empty())
    return tl::unexpected(ExportError("invalid float literal").context("encoded artifact duration is invalid"));
  const double expected = double(plan.frame_count()) / double(plan.frames_per_second == 0 ? 1 : plan.frames_per_second);
  if (auto ok = verify_reported_duration(plan.frames_per_second, duration, expected); !ok) return ok;

  std::string_view names;
  if (const auto it = format->find("format_name"); it != format->end() && it->is_string())
    names = it->get_ref<const std::string&>();
  const auto accepted = accepted_containers(video_format(video->format_index).container);
  while (true) {
    const auto comma = names.find(',');
    const auto piece = names.substr(0, comma);
    if (std::find(accepted.begin(), accepted.end(), piece) != accepted.end()) return {};
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return fail("encoded artifact container does not match the export plan");
}

}  // namespace quorble::export_::encoder
