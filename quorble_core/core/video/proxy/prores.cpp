#include "core/video/proxy/prores.h"

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/media/child_process.h"
#include "core/media/media_tools.h"
#include "core/video/native_reader.h"

namespace quorble::core {

namespace {

// Proxies of long sources take a while; a conversion stuck for hours is
// stopped rather than holding the proxy worker forever.
constexpr std::chrono::hours kConversionDeadline{6};

}  // namespace

tl::expected<void, MediaError> export_prores(const std::filesystem::path& source,
                                             const std::filesystem::path& output,
                                             std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0)
    return tl::unexpected(MediaError("AVAssetWriter rejected the ProRes 422 Proxy settings"));
  // ffmpeg would only say that its stream map matched nothing; a source
  // without video is told apart first. Any other probe failure is left to
  // the conversion to report.
  if (const auto probed = probe_video_native(source); !probed && probed.error().message == kNoVideoTrack)
    return tl::unexpected(probed.error());
  MediaArguments args(MediaTool::Ffmpeg);
  args.add({"-nostdin", "-loglevel", "error"})
      .input(source)
      .add({"-map", "0:v:0", "-an", "-sn", "-dn", "-vf"})
      .add(fmt::format("scale={}:{}:flags=bicubic", width, height))
      .add({"-c:v", "prores_ks", "-profile:v", "0", "-pix_fmt", "yuv422p10le", "-f", "mov", "-y"})
      .output(output);
  const auto run = run_process(media_tool_executable(MediaTool::Ffmpeg), args.words(),
                               RunOptions::within(kConversionDeadline));
  if (!run)
    return tl::unexpected(MediaError("AVAssetWriter creation failed: " + run.error().message));
  if (run->timed_out)
    return tl::unexpected(MediaError("ProRes writer failed: conversion timed out"));
  if (!run->exit.success())
    return tl::unexpected(MediaError("AVFoundation ProRes Proxy export failed (" +
                                     fmt::format("exit {}", run->exit.code.value_or(-run->exit.signal)) +
                                     "): " + utf8_lossy(run->stderr_bytes)));
  return {};
}

}  // namespace quorble::core
