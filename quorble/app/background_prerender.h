#pragma once

// Background prerender: while the editor is idle, a worker thread with a
// renderer of its own renders the frames near the playhead that the preview
// cache does not hold yet, one at a time, so the interactive renderer stays
// free. The main thread keeps the bookkeeping of one pass over a frame
// window in `PrerenderCoordinator` and moves finished frames into the cache.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "app/frame_identity.h"
#include "core/base/channel.h"
#include "core/project/project.h"

namespace quorble::app {

namespace prerender_command {
// (Re)builds the worker's renderer for this project and output size.
struct Configure {
  std::unique_ptr<core::Project> project;  // a detached copy
  std::uint32_t composition_id = 0;
  std::uint32_t composition_width = 0, composition_height = 0;
  std::uint32_t preview_width = 0, preview_height = 0;
  std::uint64_t composition_version = 0;
  std::uint32_t preview_scale = 100;
};
struct Render {
  std::uint64_t job_id = 0;
  double time = 0.0;
  std::uint64_t frame_hash = 0;
  std::uint64_t composition_version = 0;
  std::uint32_t frame = 0;
};
}  // namespace prerender_command

using BackgroundPrerenderCommand = std::variant<prerender_command::Configure, prerender_command::Render>;

namespace prerender_outcome {
struct Rendered {
  std::vector<std::uint8_t> rgba;
};
struct Failed {
  api::diagnostics::AppError error;
};
struct Cancelled {};
struct Stale {
  std::string text;
};
}  // namespace prerender_outcome

inline constexpr const char* kStalePrerenderText = "stale background prerender generation";

struct BackgroundPrerenderResult {
  std::uint64_t job_id = 0;
  double time = 0.0;
  std::uint64_t frame_hash = 0;
  std::uint64_t composition_version = 0;
  std::uint32_t frame = 0;
  std::uint32_t preview_width = 0, preview_height = 0;
  std::variant<prerender_outcome::Rendered, prerender_outcome::Failed, prerender_outcome::Cancelled,
               prerender_outcome::Stale>
      outcome;
};

// What `try_submit` did with a command.
enum class PrerenderSubmit : std::uint8_t { Queued = 0, Full = 1, WorkerGone = 2, NoWorker = 3 };

class BackgroundPrerenderHandle {
 public:
  static constexpr std::size_t kCommandCapacity = 2;
  static constexpr std::size_t kResultCapacity = 1;
  // Renders one frame on the worker; tests replace the GPU renderer with it.
  struct Renderer {
    virtual ~Renderer() = default;
    virtual tl::expected<void, std::string> replace_project(prerender_command::Configure& configure) = 0;
    virtual BackgroundPrerenderResult render(const prerender_command::Render& request, std::uint32_t preview_width,
                                             std::uint32_t preview_height) = 0;
  };
  using RendererFactory = std::function<tl::expected<std::unique_ptr<Renderer>, std::string>(
      prerender_command::Configure& configure, std::shared_ptr<std::atomic<bool>> interrupt)>;

  // Starts the thread "automatic-prerender" at lowered priority; `ready`
  // runs on the worker after each result (the shell posts its wake-up).
  // Without a factory the worker renders with its own GPU device.
  static std::unique_ptr<BackgroundPrerenderHandle> spawn(std::function<void()> ready,
                                                          RendererFactory factory = {});
  // Shuts down with a 250 ms deadline; a deadline overrun is logged.
  ~BackgroundPrerenderHandle();
  BackgroundPrerenderHandle(const BackgroundPrerenderHandle&) = delete;
  BackgroundPrerenderHandle& operator=(const BackgroundPrerenderHandle&) = delete;

  // A command that is not queued is dropped.
  PrerenderSubmit try_submit(BackgroundPrerenderCommand command);
  // The next waiting result, without blocking.
  std::optional<BackgroundPrerenderResult> try_receive() { return results_.try_receive().value; }
  // Raises the interrupt, closes the command side and waits for the worker
  // until the deadline: the error is "preview.worker_panicked" as an
  // `AppError`, or the deadline text (the thread is then detached).
  tl::expected<void, std::variant<api::diagnostics::AppError, std::string>> shutdown(
      std::chrono::milliseconds timeout);

  // Raised by input, playback start, memory warnings and shutdown; cleared
  // before each render request. The worker's renderer polls it.
  std::shared_ptr<std::atomic<bool>> prerender_interrupt;

 private:
  BackgroundPrerenderHandle() = default;
  std::optional<core::Sender<BackgroundPrerenderCommand>> commands_;
  core::Receiver<BackgroundPrerenderResult> results_;
  std::shared_future<void> done_;
  std::shared_ptr<std::atomic<bool>> panicked_;
  std::optional<std::thread> thread_;
};

inline constexpr const char* kPrerenderDeadlineText = "automatic prerender worker exceeded shutdown deadline";

// What a configure command was sent for; a new one is sent only when it
// changes.
struct PrerenderKey {
  std::uint64_t composition_version = 0;
  std::uint32_t composition_id = 0;
  std::uint32_t composition_width = 0, composition_height = 0;
  std::uint32_t preview_width = 0, preview_height = 0;
  std::uint32_t preview_scale = 0;
  bool operator==(const PrerenderKey&) const = default;
};

// A rendered frame the preview cache could not take yet.
struct HeldPrerenderFrame {
  std::vector<std::uint8_t> bytes;
  std::uint64_t hash = 0;
  std::uint64_t composition_version = 0;
  std::uint32_t preview_width = 0, preview_height = 0;
  std::uint64_t scope = 0;
  std::uint32_t frame = 0;
  std::uint32_t scan_start = 0;
};

// The main thread's bookkeeping of one prerender pass.
struct PrerenderCoordinator {
  static constexpr std::uint8_t kMaxRetries = 3;

  std::optional<PrerenderKey> configured_key;
  std::optional<std::uint64_t> in_flight_job;
  bool render_in_flight = false;
  std::optional<HeldPrerenderFrame> held;
  // [start, end).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> scan_range;
  std::optional<std::uint32_t> next_frame;
  std::set<std::uint32_t> submitted;
  std::map<std::uint32_t, std::uint8_t> retry_counts;
  bool scan_complete = false;
  bool restarted_once = false;
  bool restart_wanted = false;

  void begin_scan(std::uint32_t start, std::uint32_t end);
  // Every frame was visited: one restart over the same range when a frame
  // had to be rendered or was given up, else the scan is complete.
  void finish_scan(std::uint32_t start, std::uint32_t end);
  // A failed or unusable result: up to three retries per pass.
  void retry_failed_frame(std::uint32_t frame);
  // The frame is visited again from the cursor's point of view.
  void put_back(std::uint32_t frame);
  // Back to idle; the configured key and the job in flight stay.
  void reset();
};

// Area average of an RGBA8 picture of sw x sh into dw x dh (at most as
// large): the full-resolution picture brought to the preview size.
std::vector<std::uint8_t> prerender_downscale_rgba(const std::vector<std::uint8_t>& src, std::uint32_t sw,
                                                   std::uint32_t sh, std::uint32_t dw, std::uint32_t dh);

// Whether a result counts: the frame lies in the composition, its hash is
// still the validated one, it answers the job in flight, and it was made
// for the current version and preview size.
bool prerender_result_accepted(const BackgroundPrerenderResult& result, std::uint32_t frame_count,
                               std::optional<std::uint64_t> validated_hash, std::optional<std::uint64_t> in_flight_job,
                               std::uint64_t version, std::pair<std::uint32_t, std::uint32_t> preview_size);

// The first second after the playhead [playhead, near_end] is still open:
// disk preloading may still bring some of it, or a frame of it lacks a
// validated hash.
bool prerender_next_second_open(std::uint32_t playhead, std::uint32_t near_end,
                                const std::optional<ValidatedFrameHashes>& validated, std::uint64_t version,
                                bool preload_active, std::uint32_t preload_cursor,
                                const std::map<std::uint32_t, std::uint64_t>& preload_queued);

}  // namespace quorble::app
