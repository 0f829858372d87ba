#include "core/video/native_reader.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <thread>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "core/base/numeric.h"
#include "core/media/media_tools.h"

namespace quorble::core {

namespace {

std::string av_error_text(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Opens the file itself, never anything its name might spell as a URL or
// a protocol: "file:" plus the absolute path, only the file protocol.
tl::expected<FormatPtr, MediaError> open_input(const std::filesystem::path& path) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", std::string(kProtocolWhitelist).c_str(), 0);
  AVFormatContext* raw = nullptr;
  const std::string url = media_path_argument(path);
  const int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) return tl::unexpected(MediaError("AVAssetReader creation failed: " + av_error_text(rc)));
  FormatPtr fmt(raw);
  if (const int info = avformat_find_stream_info(fmt.get(), nullptr); info < 0)
    return tl::unexpected(MediaError("AVAssetReader creation failed: " + av_error_text(info)));
  return fmt;
}

struct VideoStream {
  int index = -1;
  const AVCodec* codec = nullptr;
};

tl::expected<VideoStream, MediaError> find_video(AVFormatContext* fmt) {
  VideoStream vs;
  vs.index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &vs.codec, 0);
  if (vs.index < 0) return tl::unexpected(MediaError(std::string(kNoVideoTrack)));
  return vs;
}

// Clockwise quarter turns that bring the stored picture upright (0..3).
int quarter_turns(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  const double ccw = av_display_rotation_get(matrix);
  if (!std::isfinite(ccw)) return 0;
  const long turns = std::lround(-ccw / 90.0);
  return static_cast<int>(((turns % 4) + 4) % 4);
}

bool has_alpha(const AVStream* stream) {
  const auto* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(stream->codecpar->format));
  if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) return true;
  const AVDictionaryEntry* alpha = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
  return alpha && std::strcmp(alpha->value, "1") == 0;
}

double stream_rate(const AVStream* stream) {
  for (const AVRational r : {stream->avg_frame_rate, stream->r_frame_rate}) {
    if (r.num > 0 && r.den > 0) {
      const double v = av_q2d(r);
      if (std::isfinite(v) && v > 0.0) return v;
    }
  }
  return 30.0;
}

double duration_seconds(const AVFormatContext* fmt, const AVStream* stream) {
  double d = std::nan("");
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
    d = static_cast<double>(fmt->duration) / AV_TIME_BASE;
  else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    d = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  return std::isfinite(d) && d >= 0.0 ? d : 0.0;
}

// Row length in bytes, and row start alignment, that lets the scaler write
// every pixel of a row (its widest vector code converts 16 pixels at once).
constexpr std::size_t kScalerRowAlign = 64;

// A frame buffer of `bytes`. A new buffer asks for huge pages before it
// is first touched: a 1080p frame is 2,025 small pages, each a fault, and
// the player cycles through a few dozen buffers.
void reserve_frame_buffer(std::vector<std::uint8_t>& buffer, std::size_t bytes) {
  if (buffer.capacity() < bytes) {
    std::vector<std::uint8_t>().swap(buffer);
    buffer.reserve(bytes);
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first)
      (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  buffer.resize(bytes);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> bound_frame_size(std::uint32_t width,
                                                         std::uint32_t height,
                                                         std::uint32_t bound) {
  if (width <= bound && height <= bound) return {width, height};
  if (height == 0 || width == 0) return {std::min(width, bound), std::min(height, bound)};
  const double aspect = static_cast<double>(width) / static_cast<double>(height);
  auto even = [](double v) {
    const std::uint32_t side = saturating_cast<std::uint32_t>(std::round(v)) & ~std::uint32_t{1};
    return std::max<std::uint32_t>(side, 2);
  };
  if (width < height) return {even(aspect * bound), bound};
  return {bound, even(bound / aspect)};
}

tl::expected<VideoMetadata, MediaError> probe_video_native(const std::filesystem::path& path) {
  auto fmt = open_input(path);
  if (!fmt) return tl::unexpected(fmt.error());
  auto vs = find_video(fmt->get());
  if (!vs) return tl::unexpected(vs.error());
  const AVStream* stream = (*fmt)->streams[vs->index];
  double w = std::fabs(static_cast<double>(stream->codecpar->width));
  double h = std::fabs(static_cast<double>(stream->codecpar->height));
  if (quarter_turns(stream) % 2 == 1) std::swap(w, h);

  VideoMetadata meta;
  meta.codec = "avfoundation";
  meta.width = saturating_cast<std::uint32_t>(w);
  meta.height = saturating_cast<std::uint32_t>(h);
  meta.duration_secs = duration_seconds(fmt->get(), stream);
  meta.frame_rate = stream_rate(stream);
  meta.has_alpha = has_alpha(stream);
  meta.total_frames = saturating_cast<std::uint64_t>(std::ceil(meta.duration_secs * meta.frame_rate));
  return meta;
}

struct NativeVideoReader::Impl {
  FormatPtr fmt;
  CodecPtr codec;
  int stream_index = -1;
  AVRational time_base{1, 1};
  double frame_rate = 30.0;
  double start_time = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int turns = 0;
  std::unique_ptr<SwsContext, SwsFree> sws;
  std::array<int, 5> scaler_params{};
  PacketPtr packet{av_packet_alloc()};
  FramePtr decoded{av_frame_alloc()};
  // Frames decoded ahead: the one shown at the start time is known only
  // once the next frame's time is seen.
  std::deque<FramePtr> ready;
  bool skipping_to_start = true;
  bool input_done = false;
  bool flushed = false;
  int consecutive_errors = 0;
  std::vector<std::uint8_t> unrotated;
  // Rows with room for the scaler's whole pixel blocks, for output widths
  // whose rows have none of their own.
  FramePtr padded;

  double seconds_of(const AVFrame* f) const {
    const std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp
                                                                        : f->pts;
    if (ts == AV_NOPTS_VALUE) return std::nan("");
    return static_cast<double>(ts) * av_q2d(time_base);
  }

  // Decodes until one frame is available in `decoded`; false at the end.
  tl::expected<bool, MediaError> decode_one() {
    for (;;) {
      const int got = avcodec_receive_frame(codec.get(), decoded.get());
      if (got == 0) return true;
      if (got == AVERROR_EOF) return false;
      if (got != AVERROR(EAGAIN)) {
        // A damaged frame: skip it, but a stream of nothing but damage is
        // an error rather than an endless loop.
        if (++consecutive_errors > 64)
          return tl::unexpected(MediaError("AVAssetReader decode failed: " + av_error_text(got)));
        continue;
      }
      if (input_done) {
        if (flushed) return false;
        avcodec_send_packet(codec.get(), nullptr);
        flushed = true;
        continue;
      }
      const int read = av_read_frame(fmt.get(), packet.get());
      if (read == AVERROR_EOF || read == AVERROR(EIO) || read == AVERROR_INVALIDDATA) {
        input_done = true;
        continue;
      }
      if (read < 0) {
        if (++consecutive_errors > 64)
          return tl::unexpected(MediaError("AVAssetReader decode failed: " + av_error_text(read)));
        continue;
      }
      if (packet->stream_index == stream_index) {
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN) && ++consecutive_errors > 64) {
          av_packet_unref(packet.get());
          return tl::unexpected(MediaError("AVAssetReader decode failed: " + av_error_text(sent)));
        }
      }
      av_packet_unref(packet.get());
    }
  }

  // The next frame in presentation order after the start-time skip.
  tl::expected<FramePtr, MediaError> next_raw() {
    while (skipping_to_start) {
      auto got = decode_one();
      if (!got) return tl::unexpected(got.error());
      if (!*got) {
        skipping_to_start = false;
        // The stream ended before the start: the last frame is shown there
        // only while its own display time lasts.
        if (!ready.empty()) {
          const double last = seconds_of(ready.back().get());
          if (!(std::isfinite(last) && start_time < last + 1.0 / frame_rate)) ready.clear();
        }
        break;
      }
      consecutive_errors = 0;
      FramePtr f(av_frame_clone(decoded.get()));
      av_frame_unref(decoded.get());
      if (!f) return tl::unexpected(MediaError("AVAssetReader decode failed: out of memory"));
      const double t = seconds_of(f.get());
      // Keep only the last frame at or before the start, then the first
      // one after it.
      if (std::isfinite(t) && t <= start_time + 1e-6) {
        ready.clear();
        ready.push_back(std::move(f));
      } else {
        ready.push_back(std::move(f));
        skipping_to_start = false;
      }
    }
    if (!ready.empty()) {
      FramePtr f = std::move(ready.front());
      ready.pop_front();
      return f;
    }
    auto got = decode_one();
    if (!got) return tl::unexpected(got.error());
    if (!*got) return FramePtr();
    consecutive_errors = 0;
    FramePtr f(av_frame_clone(decoded.get()));
    av_frame_unref(decoded.get());
    return f;
  }

  // One scaler per source format and size, converting in slices on a few
  // threads: the colour conversion of a 1080p frame on one core costs as
  // much as decoding it.
  tl::expected<void, MediaError> prepare_scaler(const AVFrame* f, int dst_w, int dst_h) {
    const std::array<int, 5> params{f->width, f->height, f->format, dst_w, dst_h};
    if (sws && params == scaler_params) return {};
    sws.reset(sws_alloc_context());
    if (!sws) return tl::unexpected(MediaError("AVAssetReader decode failed: out of memory"));
    SwsContext* c = sws.get();
    av_opt_set_int(c, "srcw", f->width, 0);
    av_opt_set_int(c, "srch", f->height, 0);
    av_opt_set_int(c, "src_format", f->format, 0);
    av_opt_set_int(c, "dstw", dst_w, 0);
    av_opt_set_int(c, "dsth", dst_h, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    av_opt_set_int(c, "threads", std::min(cores, 8u), 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
      sws.reset();
      return tl::unexpected(MediaError("AVAssetReader decode failed: unsupported pixel format"));
    }
    scaler_params = params;
    return {};
  }

  tl::expected<void, MediaError> convert(const AVFrame* f, DecodedVideoFrame& out) {
    // Scale to the requested size as stored, then turn upright.
    const bool swap = turns % 2 == 1;
    const int sw = static_cast<int>(swap ? height : width);
    const int sh = static_cast<int>(swap ? width : height);
    if (auto made = prepare_scaler(f, sw, sh); !made) return made;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    std::vector<std::uint8_t>& target = turns == 0 ? out.rgba : unrotated;
    reserve_frame_buffer(target, bytes);
    const std::size_t row_bytes = static_cast<std::size_t>(sw) * 4;
    if (row_bytes % kScalerRowAlign == 0) {
      // The scaler writes straight into our buffer, wrapped without a copy;
      // it keeps no reference once the frame is done.
      FramePtr dst(av_frame_alloc());
      if (!dst) return tl::unexpected(MediaError("AVAssetReader decode failed: out of memory"));
      dst->format = AV_PIX_FMT_RGBA;
      dst->width = sw;
      dst->height = sh;
      dst->buf[0] = av_buffer_create(target.data(), bytes, [](void*, std::uint8_t*) {}, nullptr, 0);
      if (!dst->buf[0]) return tl::unexpected(MediaError("AVAssetReader decode failed: out of memory"));
      dst->data[0] = target.data();
      dst->linesize[0] = static_cast<int>(row_bytes);
      if (const int rc = sws_scale_frame(sws.get(), dst.get(), f); rc < 0)
        return tl::unexpected(MediaError("AVAssetReader decode failed: " + av_error_text(rc)));
    } else {
      // The scaler's vector code converts whole blocks of pixels and leaves
      // the last pixels of a row unwritten when the row has no room for a
      // whole block (854 pixels wide: 6 pixels short). Such rows are scaled
      // into padded rows, then copied out.
      if (!padded || padded->width != sw || padded->height != sh) {
        padded.reset(av_frame_alloc());
        if (!padded) return tl::unexpected(MediaError("AVAssetReader decode failed: out of memory"));
        padded->format = AV_PIX_FMT_RGBA;
        padded->width = sw;
        padded->height = sh;
        if (const int rc = av_frame_get_buffer(padded.get(), static_cast<int>(kScalerRowAlign)); rc < 0) {
          padded.reset();
          return tl::unexpected(MediaError("AVAssetReader decode failed: " + av_error_text(rc)));
        }
      }
      if (const int rc = sws_scale_frame(sws.get(), padded.get(), f); rc < 0)
        return tl::unexpected(MediaError("AVAssetReader decode failed: " + av_error_text(rc)));
      for (std::size_t y = 0; y < static_cast<std::size_t>(sh); ++y)
        std::memcpy(target.data() + y * row_bytes,
                    padded->data[0] + static_cast<std::ptrdiff_t>(y) * padded->linesize[0], row_bytes);
    }
    if (turns != 0) {
      reserve_frame_buffer(out.rgba, bytes);
      const auto* src = reinterpret_cast<const std::uint32_t*>(unrotated.data());
      auto* px = reinterpret_cast<std::uint32_t*>(out.rgba.data());
      const std::size_t W = static_cast<std::size_t>(sw), H = static_cast<std::size_t>(sh);
      const std::size_t ow = width, oh = height;
      for (std::size_t y = 0; y < oh; ++y)
        for (std::size_t x = 0; x < ow; ++x) {
          std::size_t sx = 0, sy = 0;
          if (turns == 1) {
            sx = y;
            sy = H - 1 - x;
          } else if (turns == 2) {
            sx = W - 1 - x;
            sy = H - 1 - y;
          } else {
            sx = W - 1 - y;
            sy = x;
          }
          std::memcpy(&px[y * ow + x], &src[sy * W + sx], 4);
        }
    }
    out.width = width;
    out.height = height;
    const double t = seconds_of(f);
    out.presentation_time = t;
    out.index = saturating_cast<std::uint64_t>(std::round(std::fmax(std::isfinite(t) ? t : 0.0, 0.0) * frame_rate));
    return {};
  }
};

NativeVideoReader::NativeVideoReader(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
NativeVideoReader::NativeVideoReader(NativeVideoReader&&) noexcept = default;
NativeVideoReader& NativeVideoReader::operator=(NativeVideoReader&&) noexcept = default;
NativeVideoReader::~NativeVideoReader() = default;

tl::expected<NativeVideoReader, MediaError> NativeVideoReader::open(
    const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
    double start_time, double frame_rate) {
  if (width == 0 || height == 0)
    return tl::unexpected(MediaError("AVAssetReader rejected the video output settings"));
  auto impl = std::make_unique<Impl>();
  if (!impl->packet || !impl->decoded)
    return tl::unexpected(MediaError("AVAssetReader creation failed: out of memory"));
  auto fmt = open_input(path);
  if (!fmt) return tl::unexpected(fmt.error());
  impl->fmt = std::move(*fmt);
  auto vs = find_video(impl->fmt.get());
  if (!vs) return tl::unexpected(vs.error());
  if (!vs->codec) return tl::unexpected(MediaError("AVAssetReader creation failed: no decoder"));
  AVStream* stream = impl->fmt->streams[vs->index];
  // Only the chosen stream's packets are read.
  for (unsigned i = 0; i < impl->fmt->nb_streams; ++i)
    if (static_cast<int>(i) != vs->index) impl->fmt->streams[i]->discard = AVDISCARD_ALL;

  impl->codec.reset(avcodec_alloc_context3(vs->codec));
  if (!impl->codec) return tl::unexpected(MediaError("AVAssetReader creation failed: out of memory"));
  if (const int rc = avcodec_parameters_to_context(impl->codec.get(), stream->codecpar); rc < 0)
    return tl::unexpected(MediaError("AVAssetReader creation failed: " + av_error_text(rc)));
  impl->codec->thread_count = 0;
  impl->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (const int rc = avcodec_open2(impl->codec.get(), vs->codec, nullptr); rc < 0)
    return tl::unexpected(MediaError("AVAssetReader failed to start: " + av_error_text(rc)));

  impl->stream_index = vs->index;
  impl->time_base = stream->time_base;
  impl->frame_rate = frame_rate;
  impl->width = width;
  impl->height = height;
  impl->turns = quarter_turns(stream);
  impl->start_time = std::isfinite(start_time) ? std::fmax(start_time, 0.0) : 0.0;
  if (impl->start_time > 0.0) {
    std::int64_t ts = av_rescale_q(static_cast<std::int64_t>(impl->start_time * AV_TIME_BASE),
                                   AVRational{1, AV_TIME_BASE}, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0) ts += stream->start_time;
    // A failed seek reads from the start, which is slower but still right.
    if (av_seek_frame(impl->fmt.get(), vs->index, ts, AVSEEK_FLAG_BACKWARD) >= 0)
      avcodec_flush_buffers(impl->codec.get());
  }
  return NativeVideoReader(std::move(impl));
}

tl::expected<bool, MediaError> NativeVideoReader::next_frame_into(DecodedVideoFrame& frame) {
  auto raw = impl_->next_raw();
  if (!raw) return tl::unexpected(raw.error());
  if (!*raw) return false;
  if (auto c = impl_->convert(raw->get(), frame); !c) return tl::unexpected(c.error());
  return true;
}

tl::expected<std::optional<DecodedVideoFrame>, MediaError> NativeVideoReader::next_frame() {
  DecodedVideoFrame frame;
  auto got = next_frame_into(frame);
  if (!got) return tl::unexpected(got.error());
  if (!*got) return std::optional<DecodedVideoFrame>();
  return std::optional<DecodedVideoFrame>(std::move(frame));
}

}  // namespace quorble::core
