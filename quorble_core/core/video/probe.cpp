#include "core/video/probe.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/media/child_process.h"
#include "core/media/fingerprint.h"
#include "core/media/media_tools.h"
#include "core/video/native_reader.h"
#include "core/video/sample_timestamps.h"

namespace quorble::core {

namespace {

constexpr std::size_t kProbeCacheLimit = 256;
// ffprobe reads headers only; a child that runs this long is stuck.
constexpr std::chrono::seconds kFfprobeDeadline{60};

struct ProbeCache {
  std::mutex mutex;
  // std::filesystem::path compares component by component: "a//b" and
  // "a/b" are one key.
  std::map<std::pair<std::filesystem::path, std::uint64_t>, VideoMetadata> entries;
};

ProbeCache& probe_cache() {
  static ProbeCache cache;
  return cache;
}

const nlohmann::json* probe_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const nlohmann::json& object, const char* key) {
  const auto* v = probe_member(object, key);
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::uint32_t dimension(const nlohmann::json& stream, const char* key) {
  const auto* v = probe_member(stream, key);
  if (!v || !v->is_number_integer()) return 0;
  if (v->is_number_unsigned()) return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  const auto n = v->get<std::int64_t>();
  return n < 0 ? 0 : static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
}

bool parse_unsigned_text(const std::string& text, std::uint64_t& out) {
  std::string_view t = text;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  std::uint64_t v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

}  // namespace

bool parse_float_text(std::string_view text, double& out) {
  if (text.empty()) return false;
  std::string_view body = text;
  if (body[0] == '+' || body[0] == '-') body.remove_prefix(1);
  const std::string lower = ascii_lower(body);
  const bool negative = text[0] == '-';
  if (lower == "inf" || lower == "infinity") {
    out = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (lower == "nan") {
    out = std::nan("");
    return true;
  }
  // Digits, an optional fraction and an optional exponent; no hex, no
  // spaces.
  std::size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != body.size()) return false;
  const std::string copy(text);
  out = std::strtod(copy.c_str(), nullptr);
  return true;
}

double parse_frame_rate(std::string_view text) {
  const auto slash = text.find('/');
  if (slash != std::string_view::npos) {
    double num = 0.0, den = 0.0;
    if (!parse_float_text(text.substr(0, slash), num)) num = 30.0;
    if (!parse_float_text(text.substr(slash + 1), den)) den = 1.0;
    return den > 0.0 ? num / den : 30.0;
  }
  double v = 0.0;
  return parse_float_text(text, v) ? v : 30.0;
}

bool pixel_format_has_alpha(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (const char* prefix : {"yuva", "gbrap", "rgba", "bgra", "argb", "abgr", "ayuv", "vuya"})
    if (lower.starts_with(prefix)) return true;
  return lower == "ya8" || lower == "ya16be" || lower == "ya16le" || lower == "pal8";
}

tl::expected<FfprobeVideo, MediaError> parse_ffprobe_video_output(std::string_view json) {
  if (!is_valid_utf8(json))
    return tl::unexpected(MediaError("ffprobe の出力をUTF-8として解析できません"));
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return tl::unexpected(MediaError("ffprobe のJSON出力を解析できません"));
  const auto* streams = probe_member(doc, "streams");
  if (!streams || !streams->is_array())
    return tl::unexpected(MediaError("ストリーム情報が見つかりません"));
  const nlohmann::json* stream = nullptr;
  for (const auto& s : *streams) {
    const auto* type = string_member(s, "codec_type");
    if (type && *type == "video") {
      stream = &s;
      break;
    }
  }
  if (!stream) return tl::unexpected(MediaError("動画ストリームが見つかりません"));
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const auto* format_member = probe_member(doc, "format");
  const nlohmann::json& format = format_member ? *format_member : kEmpty;

  FfprobeVideo out;
  VideoMetadata& m = out.metadata;
  m.width = dimension(*stream, "width");
  m.height = dimension(*stream, "height");

  const auto* avg = string_member(*stream, "avg_frame_rate");
  const auto* real = string_member(*stream, "r_frame_rate");
  m.frame_rate = parse_frame_rate(avg ? *avg : "0/1");
  if (!std::isfinite(m.frame_rate) || !(m.frame_rate > 0.0))
    m.frame_rate = parse_frame_rate(real ? *real : "30/1");
  const double r = parse_frame_rate(real ? *real : "0/1");
  out.variable_rate = std::isfinite(r) && r > 0.0 &&
                      std::fabs(r - m.frame_rate) > std::fmax(m.frame_rate, 1.0) * 0.001;
  // Nothing non-finite or negative enters the model.
  if (!std::isfinite(m.frame_rate)) m.frame_rate = 30.0;
  if (m.frame_rate < 0.0) m.frame_rate = 0.0;

  double duration = 0.0;
  const auto* sd = string_member(*stream, "duration");
  const auto* fd = string_member(format, "duration");
  if (!(sd && parse_float_text(*sd, duration)) && !(fd && parse_float_text(*fd, duration)))
    duration = 0.0;
  m.duration_secs = std::isfinite(duration) && duration > 0.0 ? duration : 0.0;

  const auto* codec = string_member(*stream, "codec_name");
  m.codec = codec ? *codec : "unknown";

  const auto* pix = string_member(*stream, "pix_fmt");
  if (pix && pixel_format_has_alpha(*pix)) {
    m.has_alpha = true;
  } else {
    const auto* tags = probe_member(*stream, "tags");
    const auto* alpha = tags ? string_member(*tags, "alpha_mode") : nullptr;
    m.has_alpha = alpha && *alpha == "1";
  }

  std::uint64_t frames = 0;
  const auto* nb = string_member(*stream, "nb_frames");
  if (nb && parse_unsigned_text(*nb, frames))
    m.total_frames = frames;
  else
    m.total_frames = saturating_cast<std::uint64_t>(std::ceil(m.frame_rate * m.duration_secs));
  return out;
}

tl::expected<VideoMetadata, MediaError> probe_video_via_ffprobe(const std::filesystem::path& path) {
  MediaArguments args(MediaTool::Ffprobe);
  args.add({"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams"}).input(path);
  const auto run = run_process(media_tool_executable(MediaTool::Ffprobe), args.words(),
                               RunOptions::within(kFfprobeDeadline));
  if (!run)
    return tl::unexpected(MediaError(
        "ffprobe の実行に失敗しました。ffmpeg がインストールされていることを確認してください。",
        run.error().message));
  if (!run->exit.success())
    return tl::unexpected(MediaError("ffprobe がエラーを返しました: " + utf8_lossy(run->stderr_bytes)));
  auto parsed = parse_ffprobe_video_output(run->stdout_bytes);
  if (!parsed) return tl::unexpected(parsed.error());
  if (parsed->variable_rate) (void)probe_and_cache_video_sample_timestamps(path);
  return parsed->metadata;
}

tl::expected<VideoMetadata, MediaError> probe_video(const std::filesystem::path& path) {
  const std::uint64_t identity = source_identity_of(path);
  ProbeCache& cache = probe_cache();
  {
    std::lock_guard lock(cache.mutex);
    const auto it = cache.entries.find({path, identity});
    if (it != cache.entries.end()) return it->second;
  }
  VideoMetadata result;
  auto native = probe_video_native(path);
  if (native) {
    result = *native;
    if (auto ff = probe_video_via_ffprobe(path)) {
      result.frame_rate = ff->frame_rate;
      result.total_frames = ff->total_frames;
    }
  } else {
    auto ff = probe_video_via_ffprobe(path);
    if (!ff)
      return tl::unexpected(MediaError("AVFoundation probe failed (" + native.error().message +
                                           "); ffprobe fallback also failed",
                                       ff.error()));
    result = *ff;
  }
  std::lock_guard lock(cache.mutex);
  if (cache.entries.size() >= kProbeCacheLimit) cache.entries.clear();
  cache.entries.insert_or_assign({path, identity}, result);
  return result;
}

}  // namespace quorble::core
