#include "core/video/frame_extract.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/media/child_process.h"
#include "core/media/media_tools.h"
#include "core/video/native_reader.h"
#include "core/video/probe.h"
#include "core/video/proxy/proxy_cache.h"

namespace quorble::core {

namespace {

// One frame of a local file; a child taking longer is stuck on bad input.
constexpr std::chrono::seconds kFallbackDeadline{120};

tl::expected<std::vector<std::uint8_t>, MediaError> native_frame(const std::filesystem::path& path,
                                                                 std::uint32_t w, std::uint32_t h,
                                                                 double time, double rate) {
  auto reader = NativeVideoReader::open(path, w, h, time, rate);
  if (!reader) return tl::unexpected(reader.error());
  auto frame = reader->next_frame();
  if (!frame) return tl::unexpected(frame.error());
  if (!*frame) return tl::unexpected(MediaError("AVFoundation returned no frame at the requested time"));
  return std::move((*frame)->rgba);
}

tl::expected<std::vector<std::uint8_t>, MediaError> ffmpeg_frame(const std::filesystem::path& path,
                                                                 std::uint32_t w, std::uint32_t h,
                                                                 double time) {
  const double start = std::isfinite(time) ? std::fmax(time, 0.0) : 0.0;
  MediaArguments args(MediaTool::Ffmpeg);
  args.add({"-nostdin", "-loglevel", "error"})
      .input(path, {"-ss", fmt::format("{:.6f}", start)})
      .add({"-frames:v", "1", "-an", "-s", fmt::format("{}x{}", w, h), "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  const auto run = run_process(media_tool_executable(MediaTool::Ffmpeg), args.words(),
                               RunOptions::within(kFallbackDeadline));
  if (!run)
    return tl::unexpected(MediaError("ffmpeg frame fallback could not be started", run.error().message));
  if (!run->exit.success())
    return tl::unexpected(MediaError("ffmpeg frame fallback failed: " + utf8_lossy(run->stderr_bytes)));
  const std::size_t expected = static_cast<std::size_t>(w) * h * 4;
  if (run->stdout_bytes.size() != expected)
    return tl::unexpected(MediaError(fmt::format("ffmpeg frame fallback returned {} bytes; expected {}",
                                                 run->stdout_bytes.size(), expected)));
  return std::vector<std::uint8_t>(run->stdout_bytes.begin(), run->stdout_bytes.end());
}

// Triangle-filter weights of one output sample along one axis.
struct Tap {
  std::size_t first = 0;
  std::vector<float> weights;
};

std::vector<Tap> triangle_taps(std::size_t in, std::size_t out) {
  std::vector<Tap> taps(out);
  const float scale = static_cast<float>(in) / static_cast<float>(out);
  const float support = std::max(1.0f, scale);
  for (std::size_t o = 0; o < out; ++o) {
    const float centre = (static_cast<float>(o) + 0.5f) * scale;
    const auto lo = static_cast<std::ptrdiff_t>(std::floor(centre - support));
    const auto hi = static_cast<std::ptrdiff_t>(std::ceil(centre + support));
    const std::size_t first = static_cast<std::size_t>(std::max<std::ptrdiff_t>(lo, 0));
    const std::size_t last =
        static_cast<std::size_t>(std::min<std::ptrdiff_t>(hi, static_cast<std::ptrdiff_t>(in)));
    Tap tap;
    tap.first = first;
    float sum = 0.0f;
    for (std::size_t i = first; i < last; ++i) {
      const float d = std::fabs((static_cast<float>(i) + 0.5f - centre) / support);
      const float w = std::max(0.0f, 1.0f - d);
      tap.weights.push_back(w);
      sum += w;
    }
    if (sum > 0.0f)
      for (float& w : tap.weights) w /= sum;
    taps[o] = std::move(tap);
  }
  return taps;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t longest_edge) {
  const float longest = static_cast<float>(std::max(width, height));
  const float scale =
      longest > 0.0f ? std::fmin(static_cast<float>(longest_edge) / longest, 1.0f) : 1.0f;
  const auto side = [&](std::uint32_t v) {
    return std::max<std::uint32_t>(
        saturating_cast<std::uint32_t>(std::round(scale * static_cast<float>(v))), 1);
  };
  return {side(width), side(height)};
}

RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  if (width == image.width && height == image.height) return image;
  const std::size_t iw = image.width, ih = image.height;
  const auto vertical = triangle_taps(ih, height);
  const auto horizontal = triangle_taps(iw, width);
  // Vertical pass into float rows of the input width.
  std::vector<float> mid(static_cast<std::size_t>(height) * iw * 4);
  for (std::size_t y = 0; y < height; ++y) {
    const Tap& tap = vertical[y];
    float* row = &mid[y * iw * 4];
    for (std::size_t k = 0; k < tap.weights.size(); ++k) {
      const std::uint8_t* src = &image.pixels[(tap.first + k) * iw * 4];
      const float w = tap.weights[k];
      for (std::size_t i = 0; i < iw * 4; ++i) row[i] += w * static_cast<float>(src[i]);
    }
  }
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    const float* row = &mid[y * iw * 4];
    for (std::size_t x = 0; x < width; ++x) {
      const Tap& tap = horizontal[x];
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < tap.weights.size(); ++k)
        for (int c = 0; c < 4; ++c) acc[c] += tap.weights[k] * row[(tap.first + k) * 4 + c];
      for (int c = 0; c < 4; ++c)
        out.pixels[(y * width + x) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(std::round(acc[c]), 0.0f, 255.0f));
    }
  }
  return out;
}

tl::expected<RgbaImage, MediaError> extract_frame_at(const std::filesystem::path& path,
                                                     double time) {
  const auto meta = probe_video(path);
  if (!meta) return tl::unexpected(meta.error());
  const auto [w, h] = bound_frame_size(meta->width, meta->height, kMaxDecodedSide);
  if (w == 0 || h == 0) return tl::unexpected(MediaError("AVFoundation returned an invalid RGBA buffer"));
  const std::filesystem::path decode_path = check_media_cache(path).value_or(path);
  const double rate = std::isfinite(meta->frame_rate) && meta->frame_rate > 0 ? meta->frame_rate : 30.0;

  auto pixels = native_frame(decode_path, w, h, time, rate);
  if (!pixels) {
    auto fallback = ffmpeg_frame(decode_path, w, h, time);
    if (!fallback)
      return tl::unexpected(
          MediaError("AVFoundation frame decode failed: " + pixels.error().message, fallback.error()));
    pixels = std::move(fallback);
  }
  const std::size_t needed = static_cast<std::size_t>(w) * h * 4;
  if (pixels->size() < needed)
    return tl::unexpected(MediaError("AVFoundation returned an invalid RGBA buffer"));
  pixels->resize(needed);
  return RgbaImage{w, h, std::move(*pixels)};
}

tl::expected<RgbaImage, MediaError> extract_thumbnail(const std::filesystem::path& path,
                                                      std::uint32_t longest_edge, double time) {
  auto image = extract_frame_at(path, time);
  if (!image) return tl::unexpected(image.error());
  const auto [w, h] = thumbnail_size(image->width, image->height, longest_edge);
  return resize_triangle(*image, w, h);
}

}  // namespace quorble::core
