#include "core/video/streaming_player.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/base/numeric.h"
#include "core/media/child_process.h"
#include "core/media/media_tools.h"
#include "core/video/native_reader.h"
#include "core/video/probe.h"
#include "core/video/proxy/proxy_cache.h"
#include "core/video/sample_timestamps.h"

namespace quorble::core {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

spdlog::logger& video_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_core::core::video");
  return *logger;
}

constexpr std::size_t kBufferBudgetBytes = 134'217'728;
constexpr std::uint64_t kKeepBehind = 60;

}  // namespace

std::size_t video_frame_capacity(std::uint32_t width, std::uint32_t height) noexcept {
  std::size_t frame = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                             &frame) ||
      __builtin_mul_overflow(frame, std::size_t{4}, &frame))
    frame = SIZE_MAX;
  return std::clamp<std::size_t>(kBufferBudgetBytes / std::max<std::size_t>(frame, 1), 3, 30);
}

std::size_t video_look_ahead(std::size_t capacity) noexcept {
  return std::min<std::size_t>(capacity / 2, 8);
}

std::pair<std::uint32_t, std::uint32_t> video_decode_size(std::uint32_t width,
                                                          std::uint32_t height) {
  const ProxyConfig config = get_proxy_config();
  std::pair<std::uint32_t, std::uint32_t> size{width, height};
  if (config.enabled)
    size = bound_frame_size(size.first, size.second, proxy_resolution_max_edge(config.resolution));
  return bound_frame_size(size.first, size.second, kMaxDecodedSide);
}

struct DecodeTarget {
  MediaDecodeRequest request;
  double time = 0.0;
};

struct StreamingVideoPlayer::Shared {
  std::filesystem::path source_path;
  double frame_rate = 30.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  mutable std::mutex target_mutex;
  std::condition_variable wake;
  DecodeTarget target;

  std::mutex frames_mutex;
  std::map<std::uint64_t, VideoFrameBytes> frames;

  std::atomic<bool> stop_requested{false};

  std::mutex proxy_mutex;
  std::optional<std::filesystem::path> proxy_path;

  mutable std::mutex failure_mutex;
  std::optional<MediaDecodeFailure> last_failure;

  std::mutex done_mutex;
  std::condition_variable done_signal;
  bool done = false;

  DecodeTarget read_target() const {
    std::lock_guard lock(target_mutex);
    return target;
  }

  void record_failure(MediaDecodeBackend backend, std::string message) {
    const MediaDecodeRequest request = read_target().request;
    std::lock_guard lock(failure_mutex);
    last_failure = MediaDecodeFailure{std::move(message), "media.decode_failed", request, true,
                                      backend};
  }

  // Waits on the target for at most `timeout`; a request posted since
  // `seen` was read (or stopping) ends the wait at once, also when it came
  // before the wait began.
  void idle(std::chrono::milliseconds timeout, std::uint64_t seen) {
    std::unique_lock lock(target_mutex);
    wake.wait_for(lock, timeout, [&] {
      return target.request.generation != seen || stop_requested.load(std::memory_order_acquire);
    });
  }
};

namespace {

// Keeps entries within `capacity` indices of the wanted one.
void trim_window(std::map<std::uint64_t, VideoFrameBytes>& frames, std::uint64_t wanted,
                 std::size_t capacity) {
  for (auto it = frames.begin(); it != frames.end();) {
    const std::uint64_t distance = it->first > wanted ? it->first - wanted : wanted - it->first;
    it = distance > capacity ? frames.erase(it) : std::next(it);
  }
}

}  // namespace

std::vector<std::string> ffmpeg_compatibility_arguments(const std::filesystem::path& path,
                                                        double time, std::uint32_t width,
                                                        std::uint32_t height, double frame_rate) {
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  const long threads = cpus > 0 ? std::max(1L, std::min(2L, cpus / 4)) : 1;
  MediaArguments args(MediaTool::Ffmpeg);
  args.add({"-loglevel", "error"})
      .input(path, {"-ss", fmt::format("{:.3f}", time)})
      .add({"-map", "0:v:0", "-s", fmt::format("{}x{}", width, height), "-f", "image2pipe", "-vcodec",
            "rawvideo", "-pix_fmt", "rgba", "-fps_mode", "cfr", "-r", fmt::format("{:.12f}", frame_rate),
            "-sws_flags", "fast_bilinear", "-threads", std::to_string(threads), "-"});
  return std::move(args).take();
}

void insert_decoded_frame(std::map<std::uint64_t, VideoFrameBytes>& frames,
                          const std::optional<std::pair<std::uint64_t, VideoFrameBytes>>& last,
                          std::uint64_t index, const VideoFrameBytes& frame,
                          std::uint64_t wanted, std::size_t capacity) {
  const std::uint64_t c = capacity;
  if (last) {
    const auto& [l, previous] = *last;
    if (index > l + 1) {
      const std::uint64_t from = std::max(index > c ? index - c : 0, l + 1);
      for (std::uint64_t k = from; k < index; ++k) frames[k] = previous;
      if (l + 1 <= wanted && wanted < index) frames[wanted] = previous;
    }
  } else if (wanted < index) {
    const std::uint64_t from = std::max(index > c ? index - c : 0, wanted);
    for (std::uint64_t k = from; k < index; ++k) frames[k] = frame;
    frames[wanted] = frame;
  }
  frames[index] = frame;
  trim_window(frames, wanted, capacity);
}

namespace {

// Frame buffers come back here when the last holder lets go, so decoding
// reuses memory that is already mapped instead of zero-filling and
// faulting in megabytes per frame.
class FramePool : public std::enable_shared_from_this<FramePool> {
 public:
  explicit FramePool(std::size_t keep) : keep_(keep) {}

  std::vector<std::uint8_t> take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return {};
    std::vector<std::uint8_t> v = std::move(free_.back());
    free_.pop_back();
    return v;
  }

  VideoFrameBytes share(std::vector<std::uint8_t>&& bytes) {
    auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
    std::weak_ptr<FramePool> pool = weak_from_this();
    return VideoFrameBytes(owned, [pool](const std::vector<std::uint8_t>* p) {
      auto* v = const_cast<std::vector<std::uint8_t>*>(p);
      if (auto live = pool.lock()) live->give_back(std::move(*v));
      delete v;
    });
  }

 private:
  void give_back(std::vector<std::uint8_t>&& v) {
    std::lock_guard lock(mutex_);
    if (free_.size() < keep_) free_.push_back(std::move(v));
  }

  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> free_;
  const std::size_t keep_;
};

class DecoderLoop {
 public:
  explicit DecoderLoop(std::shared_ptr<StreamingVideoPlayer::Shared> shared)
      : s_(std::move(shared)),
        capacity_(video_frame_capacity(s_->width, s_->height)),
        look_ahead_(video_look_ahead(capacity_)),
        frame_bytes_(static_cast<std::size_t>(s_->width) * s_->height * 4),
        scratch_(frame_bytes_),
        pool_(std::make_shared<FramePool>(8)),
        last_proxy_check_(Clock::now() - 2s) {}

  void run() {
    while (!s_->stop_requested.load(std::memory_order_acquire)) pass();
    if (child_) child_->kill_and_wait();
  }

 private:
  void pass() {
    const DecodeTarget target = s_->read_target();
    const std::uint64_t wanted = target.request.key.sample_index;

    if (Clock::now() - last_proxy_check_ >= 1s) {
      last_proxy_check_ = Clock::now();
      const auto proxy = check_media_cache(s_->source_path);
      std::lock_guard lock(s_->proxy_mutex);
      if (proxy && proxy != s_->proxy_path) {
        video_log().info("[Video] Switching to AVFoundation ProRes proxy: \"{}\"", proxy->string());
        s_->proxy_path = proxy;
        drop_decoders();
        compatibility_ = false;
      }
    }
    std::filesystem::path decode_path;
    {
      std::lock_guard lock(s_->proxy_mutex);
      decode_path = s_->proxy_path.value_or(s_->source_path);
    }
    bool have_wanted;
    {
      std::lock_guard lock(s_->frames_mutex);
      have_wanted = s_->frames.contains(wanted);
    }
    if (decode_path != current_path_) {
      drop_decoders();
      native(target, wanted, have_wanted, decode_path, true);
    } else if (compatibility_) {
      compatible(target, wanted, decode_path);
    } else {
      native(target, wanted, have_wanted, decode_path, false);
    }
  }

  void drop_decoders() {
    reader_.reset();
    last_delivered_.reset();
    if (child_) {
      child_->kill_and_wait();
      child_.reset();
    }
  }

  void native(const DecodeTarget& target, std::uint64_t wanted, bool have_wanted,
              const std::filesystem::path& decode_path, bool path_changed) {
    bool open = !reader_ || path_changed;
    if (!have_wanted && !open &&
        (reader_position_ > wanted + 2 || wanted > reader_position_ + 2 * capacity_))
      open = true;
    if (open) {
      {
        std::lock_guard lock(s_->frames_mutex);
        trim_window(s_->frames, wanted, capacity_);
      }
      auto reader =
          NativeVideoReader::open(decode_path, s_->width, s_->height, target.time, s_->frame_rate);
      if (!reader) {
        video_log().warn("[Video] AVFoundation decoder creation failed: {}",
                         reader.error().full_text());
        s_->record_failure(MediaDecodeBackend::AvFoundation, reader.error().full_text());
        reader_.reset();
        current_path_ = decode_path;
        compatibility_ = true;
        return;
      }
      reader_.emplace(std::move(*reader));
      last_delivered_.reset();
      reader_position_ = wanted;
      current_path_ = decode_path;
      // The source's sample times name the frames, also those of a proxy.
      timestamps_ = video_sample_timestamps(s_->source_path);
    } else if (reader_position_ > wanted + look_ahead_ && have_wanted) {
      s_->idle(16ms, target.request.generation);
      return;
    }
    decode_one(wanted);
  }

  void decode_one(std::uint64_t wanted) {
    DecodedVideoFrame frame;
    frame.rgba = pool_->take();
    auto got = reader_->next_frame_into(frame);
    if (!got) {
      video_log().warn("[Video] AVFoundation decode failed: {}", got.error().full_text());
      s_->record_failure(MediaDecodeBackend::AvFoundation, got.error().full_text());
      reader_.reset();
      last_delivered_.reset();
      compatibility_ = true;
      return;
    }
    if (!*got) {
      reader_.reset();
      last_delivered_.reset();
      std::this_thread::sleep_for(16ms);
      return;
    }
    std::uint64_t index = frame.index;
    if (std::isfinite(frame.presentation_time) && timestamps_ && !timestamps_->empty()) {
      const auto& ts = *timestamps_;
      const auto n = static_cast<std::size_t>(
          std::upper_bound(ts.begin(), ts.end(), frame.presentation_time) - ts.begin());
      index = std::min(ts.size() - 1, n == 0 ? 0 : n - 1);
    }
    VideoFrameBytes bytes = pool_->share(std::move(frame.rgba));
    {
      std::lock_guard lock(s_->frames_mutex);
      insert_decoded_frame(s_->frames, last_delivered_, index, bytes, wanted, capacity_);
    }
    last_delivered_.emplace(index, bytes);
    reader_position_ = index + 1;
  }

  void compatible(const DecodeTarget& target, std::uint64_t wanted,
                  const std::filesystem::path& decode_path) {
    if (!child_ || pipe_position_ > wanted + 2 || wanted > pipe_position_ + 2 * capacity_) {
      if (child_) {
        child_->kill_and_wait();
        child_.reset();
      }
      const auto args = ffmpeg_compatibility_arguments(decode_path, target.time, s_->width,
                                                       s_->height, s_->frame_rate);
      auto child = ChildProcess::spawn(media_tool_executable(MediaTool::Ffmpeg), args,
                                       ChildOptions{ChildInput::Null, ChildOutput::Pipe,
                                                    ChildOutput::Discard});
      if (!child) {
        video_log().warn("[Video] ffmpeg compatibility decoder failed: Failed to spawn ffmpeg");
        s_->record_failure(MediaDecodeBackend::Ffmpeg, "Failed to spawn ffmpeg");
        std::this_thread::sleep_for(100ms);
        return;
      }
      child_.emplace(std::move(*child));
      pipe_position_ = wanted;
    }
    while (pipe_position_ < wanted) {
      if (!read_pipe_frame()) return;
      ++pipe_position_;
    }
    if (pipe_position_ > wanted + look_ahead_) {
      s_->idle(16ms, target.request.generation);
      return;
    }
    if (!read_pipe_frame()) return;
    std::vector<std::uint8_t> copy = pool_->take();
    copy.assign(scratch_.begin(), scratch_.end());
    VideoFrameBytes bytes = pool_->share(std::move(copy));
    {
      std::lock_guard lock(s_->frames_mutex);
      s_->frames[pipe_position_] = std::move(bytes);
      trim_window(s_->frames, wanted, capacity_);
    }
    ++pipe_position_;
  }

  // One frame into the scratch buffer; on failure (the end of the output
  // included) the child is reaped and the next pass starts a new one.
  bool read_pipe_frame() {
    auto r = child_->read_stdout_exact(std::as_writable_bytes(std::span(scratch_)));
    if (r) return true;
    s_->record_failure(MediaDecodeBackend::Ffmpeg, r.error().message);
    child_->wait();
    child_.reset();
    return false;
  }

  std::shared_ptr<StreamingVideoPlayer::Shared> s_;
  const std::size_t capacity_;
  const std::size_t look_ahead_;
  const std::size_t frame_bytes_;
  std::vector<std::uint8_t> scratch_;
  std::shared_ptr<FramePool> pool_;
  Clock::time_point last_proxy_check_;

  std::optional<NativeVideoReader> reader_;
  std::optional<ChildProcess> child_;
  bool compatibility_ = false;
  std::filesystem::path current_path_;
  std::uint64_t reader_position_ = 0;
  std::uint64_t pipe_position_ = 0;
  std::optional<std::pair<std::uint64_t, VideoFrameBytes>> last_delivered_;
  SampleTimestamps timestamps_;
};

}  // namespace

tl::expected<std::unique_ptr<StreamingVideoPlayer>, MediaError> StreamingVideoPlayer::new_for_asset(
    const std::filesystem::path& source, std::uint64_t asset_id, std::uint64_t asset_version,
    std::uint64_t source_identity) {
  const ProxyConfig config = get_proxy_config();
  const auto meta = probe_video(source);
  if (!meta) return tl::unexpected(meta.error());
  if (meta->width == 0 || meta->height == 0)
    return tl::unexpected(MediaError("video has no picture size"));

  auto shared = std::make_shared<Shared>();
  shared->source_path = source;
  shared->frame_rate =
      std::isfinite(meta->frame_rate) && meta->frame_rate > 0.0 ? meta->frame_rate : 30.0;
  std::tie(shared->width, shared->height) = video_decode_size(meta->width, meta->height);
  shared->target.request.key =
      MediaTextureKey{asset_id, asset_version, source_identity, 0, 0};
  if (config.enabled) {
    if (auto proxy = check_media_cache(source)) {
      video_log().debug("[Video] Enabled smart caching for: \"{}\"", source.string());
      shared->proxy_path = std::move(proxy);
    }
  }

  std::unique_ptr<StreamingVideoPlayer> player(new StreamingVideoPlayer());
  player->shared_ = shared;
  player->frame_rate_ = shared->frame_rate;
  player->width_ = shared->width;
  player->height_ = shared->height;
  try {
    player->decoder_thread_ = std::thread([shared] {
      {
        DecoderLoop loop(shared);
        loop.run();
      }
      std::lock_guard lock(shared->done_mutex);
      shared->done = true;
      shared->done_signal.notify_all();
    });
  } catch (const std::system_error& e) {
    return tl::unexpected(MediaError("video decoder thread could not be started", e.what()));
  }
  return player;
}

StreamingVideoPlayer::~StreamingVideoPlayer() {
  if (!shared_) return;
  shared_->stop_requested.store(true, std::memory_order_release);
  {
    std::lock_guard lock(shared_->target_mutex);
    shared_->wake.notify_all();
  }
  bool done;
  {
    std::unique_lock lock(shared_->done_mutex);
    done = shared_->done_signal.wait_for(lock, 50ms, [&] { return shared_->done; });
  }
  if (!decoder_thread_.joinable()) return;
  if (done)
    decoder_thread_.join();
  else
    decoder_thread_.detach();
}

MediaDecodeRequest StreamingVideoPlayer::request_frame(const MediaTextureKey& key, double time) {
  const MediaDecodeRequest request{key, next_generation_.fetch_add(1)};
  {
    std::lock_guard lock(shared_->target_mutex);
    shared_->target = DecodeTarget{request, std::isfinite(time) ? std::fmax(time, 0.0) : 0.0};
  }
  shared_->wake.notify_all();
  return request;
}

bool StreamingVideoPlayer::request_is_current(const MediaDecodeRequest& request) const {
  std::lock_guard lock(shared_->target_mutex);
  return shared_->target.request == request;
}

VideoFrameBytes StreamingVideoPlayer::get_frame(std::uint64_t index) {
  std::lock_guard lock(shared_->frames_mutex);
  auto& frames = shared_->frames;
  VideoFrameBytes found;
  if (const auto it = frames.find(index); it != frames.end()) found = it->second;
  if (index > kKeepBehind) frames.erase(frames.begin(), frames.lower_bound(index - kKeepBehind));
  return found;
}

VideoFrameBytes StreamingVideoPlayer::get_or_load_request_frame(const MediaDecodeRequest& request) {
  if (!request_is_current(request)) return nullptr;
  VideoFrameBytes frame = get_frame(request.key.sample_index);
  if (!frame || !request_is_current(request)) return nullptr;
  std::lock_guard lock(shared_->failure_mutex);
  shared_->last_failure.reset();
  return frame;
}

std::optional<MediaDecodeFailure> StreamingVideoPlayer::last_decode_failure() const {
  std::lock_guard lock(shared_->failure_mutex);
  return shared_->last_failure;
}

std::optional<MediaDecodeFailure> StreamingVideoPlayer::decode_failure_for_request(
    const MediaDecodeRequest& request) const {
  std::lock_guard lock(shared_->failure_mutex);
  if (shared_->last_failure && shared_->last_failure->request == request)
    return shared_->last_failure;
  return std::nullopt;
}

}  // namespace quorble::core
