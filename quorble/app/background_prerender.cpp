#include "app/background_prerender.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/app_log.h"
#include "export/preview_renderer.h"
#include "core/base/detached_work.h"

namespace quorble::app {

// Area average of an RGBA8 picture into a smaller (or equal) size.
std::vector<std::uint8_t> prerender_downscale_rgba(const std::vector<std::uint8_t>& src, std::uint32_t sw,
                                                   std::uint32_t sh, std::uint32_t dw, std::uint32_t dh) {
  std::vector<std::uint8_t> out(std::size_t{dw} * dh * 4, 0);
  for (std::uint32_t y = 0; y < dh; ++y) {
    const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{y} * sh / dh);
    const std::uint32_t y1 = std::max(y0 + 1, static_cast<std::uint32_t>(std::uint64_t{y + 1} * sh / dh));
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t{x} * sw / dw);
      const std::uint32_t x1 = std::max(x0 + 1, static_cast<std::uint32_t>(std::uint64_t{x + 1} * sw / dw));
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (std::uint32_t yy = y0; yy < y1 && yy < sh; ++yy) {
        const std::uint8_t* row = src.data() + (std::size_t{yy} * sw + x0) * 4;
        for (std::uint32_t xx = x0; xx < x1 && xx < sw; ++xx, row += 4) {
          for (int c = 0; c < 4; ++c) sum[c] += row[c];
        }
      }
      const std::uint64_t n =
          std::max<std::uint64_t>(std::uint64_t{std::min(y1, sh) - y0} * (std::min(x1, sw) - x0), 1);
      std::uint8_t* dst = out.data() + (std::size_t{y} * dw + x) * 4;
      for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

namespace {

namespace pc = prerender_command;
namespace po = prerender_outcome;

std::string prerender_chain_text(const api::diagnostics::GeneralError& error) {
  std::string text;
  for (const auto& link : error.chain()) {
    if (!text.empty()) text += ": ";
    text += link;
  }
  return text;
}

// The worker's renderer on its own GPU device and project copy. It draws
// the composition at full resolution and averages the picture down to the
// preview size the preview cache stores, which each request names.
class GpuPrerenderer final : public BackgroundPrerenderHandle::Renderer {
 public:
  explicit GpuPrerenderer(export_::BackgroundPreviewRenderer renderer) : renderer_(std::move(renderer)) {}

  static tl::expected<std::unique_ptr<BackgroundPrerenderHandle::Renderer>, std::string> make(
      pc::Configure& c, std::shared_ptr<std::atomic<bool>> interrupt) {
    auto made = export_::BackgroundPreviewRenderer::create(std::move(*c.project), c.composition_id,
                                                           c.composition_width, c.composition_height,
                                                           c.composition_width, c.composition_height, 100);
    if (!made) return tl::unexpected(prerender_chain_text(made.error()));
    made->context().cancel = std::move(interrupt);
    return std::unique_ptr<BackgroundPrerenderHandle::Renderer>(new GpuPrerenderer(std::move(*made)));
  }

  tl::expected<void, std::string> replace_project(pc::Configure& c) override {
    auto replaced = renderer_.replace_project(std::move(*c.project), c.composition_id, c.composition_width,
                                              c.composition_height, c.composition_width, c.composition_height, 100);
    if (!replaced) return tl::unexpected(prerender_chain_text(replaced.error()));
    return {};
  }

  BackgroundPrerenderResult render(const pc::Render& request, std::uint32_t pw, std::uint32_t ph) override {
    BackgroundPrerenderResult result;
    auto image = renderer_.render_rgba(request.frame, request.time);
    if (!image) {
      if (export_::is_render_cancelled(image.error())) {
        result.outcome = po::Cancelled{};
      } else {
        result.outcome = po::Failed{
            api::diagnostics::AppError::from_error("preview.prerender_failed", "preview.prerender_failed",
                                                   image.error())
                .with_context("frame", std::to_string(request.frame))};
      }
      return result;
    }
    // A fully transparent frame comes back empty: it is stored as zeros.
    if (!*image) {
      result.outcome = po::Rendered{std::vector<std::uint8_t>(std::size_t{pw} * ph * 4, 0)};
    } else if ((*image)->width == pw && (*image)->height == ph) {
      result.outcome = po::Rendered{std::move((*image)->pixels)};
    } else if ((*image)->width >= pw && (*image)->height >= ph) {
      result.outcome = po::Rendered{prerender_downscale_rgba((*image)->pixels, (*image)->width, (*image)->height, pw, ph)};
    } else {
      result.outcome = po::Failed{api::diagnostics::AppError::make("preview.prerender_failed", "preview.prerender_failed")
                                      .with_context("frame", std::to_string(request.frame))};
    }
    return result;
  }

 private:
  export_::BackgroundPreviewRenderer renderer_;
};

struct PrerenderWorker {
  core::Receiver<BackgroundPrerenderCommand> commands;
  core::Sender<BackgroundPrerenderResult> results;
  std::shared_ptr<std::atomic<bool>> interrupt;
  std::function<void()> ready;
  BackgroundPrerenderHandle::RendererFactory factory;

  std::unique_ptr<BackgroundPrerenderHandle::Renderer> renderer;
  bool configured = false;
  std::uint64_t configured_version = 0;
  std::uint32_t preview_width = 0, preview_height = 0;

  void configure(pc::Configure& c) {
    tl::expected<void, std::string> outcome;
    if (!renderer) {
      auto made = factory(c, interrupt);
      if (made) {
        renderer = std::move(*made);
      } else {
        outcome = tl::unexpected(made.error());
      }
    } else {
      outcome = renderer->replace_project(c);
    }
    if (!outcome) {
      app_log()->warn("Background prerender setup failed: {}", outcome.error());
      renderer.reset();
      configured = false;
      return;
    }
    configured = true;
    configured_version = c.composition_version;
    preview_width = c.preview_width;
    preview_height = c.preview_height;
  }

  void render(const pc::Render& request) {
    BackgroundPrerenderResult result;
    if (configured && renderer && request.composition_version == configured_version) {
      result = renderer->render(request, preview_width, preview_height);
    } else {
      result.outcome = po::Stale{kStalePrerenderText};
    }
    result.job_id = request.job_id;
    result.time = request.time;
    result.frame_hash = request.frame_hash;
    result.composition_version = request.composition_version;
    result.frame = request.frame;
    result.preview_width = preview_width;
    result.preview_height = preview_height;
    if (results.try_send(std::move(result)) != core::PushResult::Ok) {
      app_log()->warn("Dropping background prerender result because its bounded result queue is full or closed");
    }
    if (ready) ready();
  }

  void run() {
    while (auto command = commands.receive()) {
      if (auto* c = std::get_if<pc::Configure>(&*command)) {
        configure(*c);
      } else {
        render(std::get<pc::Render>(*command));
      }
    }
  }
};

}  // namespace

std::unique_ptr<BackgroundPrerenderHandle> BackgroundPrerenderHandle::spawn(std::function<void()> ready,
                                                                            RendererFactory factory) {
  std::unique_ptr<BackgroundPrerenderHandle> handle(new BackgroundPrerenderHandle());
  auto commands = core::bounded_channel<BackgroundPrerenderCommand>(kCommandCapacity);
  auto results = core::bounded_channel<BackgroundPrerenderResult>(kResultCapacity);
  handle->prerender_interrupt = std::make_shared<std::atomic<bool>>(false);
  handle->panicked_ = std::make_shared<std::atomic<bool>>(false);
  handle->commands_.emplace(std::move(commands.sender));
  handle->results_ = std::move(results.receiver);
  std::promise<void> done;
  handle->done_ = done.get_future().share();
  auto worker = std::make_shared<PrerenderWorker>();
  worker->commands = std::move(commands.receiver);
  worker->results = std::move(results.sender);
  worker->interrupt = handle->prerender_interrupt;
  worker->ready = std::move(ready);
  worker->factory = factory ? std::move(factory) : RendererFactory(GpuPrerenderer::make);
  try {
    handle->thread_.emplace([worker, panicked = handle->panicked_, done = std::move(done)]() mutable {
      const core::DetachedWorkScope detached_work;
      pthread_setname_np(pthread_self(), "automatic-prere");
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
      try {
        worker->run();
      } catch (...) {
        panicked->store(true, std::memory_order_release);
      }
      // Channels close before the done message, so a waiting shutdown
      // finds the worker gone.
      worker->commands.reset();
      worker->results.reset();
      worker->renderer.reset();
      done.set_value();
    });
  } catch (const std::system_error&) {
    std::fputs("failed to spawn automatic prerender worker\n", stderr);
    std::abort();
  }
  return handle;
}

BackgroundPrerenderHandle::~BackgroundPrerenderHandle() {
  auto stopped = shutdown(std::chrono::milliseconds(250));
  if (!stopped) {
    if (const auto* text = std::get_if<std::string>(&stopped.error())) app_log()->warn("{}", *text);
  }
}

PrerenderSubmit BackgroundPrerenderHandle::try_submit(BackgroundPrerenderCommand command) {
  if (!commands_) return PrerenderSubmit::NoWorker;
  switch (commands_->try_send(std::move(command))) {
    case core::PushResult::Ok: return PrerenderSubmit::Queued;
    case core::PushResult::Full: return PrerenderSubmit::Full;
    case core::PushResult::Closed: return PrerenderSubmit::WorkerGone;
  }
  return PrerenderSubmit::WorkerGone;
}

tl::expected<void, std::variant<api::diagnostics::AppError, std::string>> BackgroundPrerenderHandle::shutdown(
    std::chrono::milliseconds timeout) {
  if (prerender_interrupt) prerender_interrupt->store(true, std::memory_order_release);
  commands_.reset();
  if (!thread_) return {};
  const bool finished = done_.valid() && done_.wait_for(timeout) == std::future_status::ready;
  if (!finished) {
    thread_->detach();
    thread_.reset();
    return tl::unexpected(std::string(kPrerenderDeadlineText));
  }
  thread_->join();
  thread_.reset();
  if (panicked_ && panicked_->load(std::memory_order_acquire)) {
    return tl::unexpected(api::diagnostics::AppError::make("preview.worker_panicked", "preview.worker_panicked"));
  }
  return {};
}

// ---------------------------------------------------------------------------
// The pass bookkeeping

void PrerenderCoordinator::begin_scan(std::uint32_t start, std::uint32_t end) {
  submitted.clear();
  retry_counts.clear();
  held.reset();
  scan_range = std::pair{start, end};
  next_frame = start < end ? std::optional(start) : std::nullopt;
  scan_complete = restarted_once = restart_wanted = false;
}

void PrerenderCoordinator::finish_scan(std::uint32_t start, std::uint32_t end) {
  if (start < end && !restarted_once && restart_wanted) {
    submitted.clear();
    retry_counts.clear();
    scan_range = std::pair{start, end};
    next_frame = start;
    restarted_once = true;
    restart_wanted = false;
    scan_complete = false;
    return;
  }
  scan_complete = true;
}

void PrerenderCoordinator::retry_failed_frame(std::uint32_t frame) {
  auto& count = retry_counts[frame];
  if (count >= kMaxRetries) {
    if (!restarted_once) restart_wanted = true;
    return;
  }
  ++count;
  submitted.erase(frame);
  put_back(frame);
}

void PrerenderCoordinator::put_back(std::uint32_t frame) {
  next_frame = next_frame ? std::min(*next_frame, frame) : frame;
  scan_complete = false;
}

void PrerenderCoordinator::reset() {
  submitted.clear();
  retry_counts.clear();
  scan_range.reset();
  next_frame.reset();
  scan_complete = restarted_once = restart_wanted = false;
  held.reset();
}

bool prerender_result_accepted(const BackgroundPrerenderResult& result, std::uint32_t frame_count,
                               std::optional<std::uint64_t> validated_hash, std::optional<std::uint64_t> in_flight_job,
                               std::uint64_t version, std::pair<std::uint32_t, std::uint32_t> preview_size) {
  return result.frame < frame_count && validated_hash && *validated_hash == result.frame_hash && in_flight_job &&
         *in_flight_job == result.job_id && result.composition_version == version &&
         std::pair{result.preview_width, result.preview_height} == preview_size;
}

bool prerender_next_second_open(std::uint32_t playhead, std::uint32_t near_end,
                                const std::optional<ValidatedFrameHashes>& validated, std::uint64_t version,
                                bool preload_active, std::uint32_t preload_cursor,
                                const std::map<std::uint32_t, std::uint64_t>& preload_queued) {
  if (preload_active) {
    if (preload_cursor <= near_end) return true;
    const auto it = preload_queued.lower_bound(playhead);
    if (it != preload_queued.end() && it->first <= near_end) return true;
  }
  if (!validated || validated->composition_version != version) return true;
  // Every frame of the window must be present in the map.
  const auto& frames = validated->frames;
  auto it = frames.lower_bound(playhead);
  for (std::uint64_t f = playhead; f <= near_end; ++f, ++it) {
    if (it == frames.end() || it->first != f) return true;
  }
  return false;
}

}  // namespace quorble::app
