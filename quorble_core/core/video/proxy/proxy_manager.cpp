#include "core/video/proxy/proxy_manager.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/base/text.h"
#include "core/media/fingerprint.h"
#include "core/video/native_reader.h"
#include "core/video/probe.h"
#include "core/video/proxy/prores.h"
#include "core/video/proxy/proxy_cache.h"

namespace quorble::core {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kQueueCapacity = 64;

spdlog::logger& proxy_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_core::core::video::proxy");
  return *logger;
}

struct ProxyArtifactKey {
  std::string quality_key;
  std::uint64_t source_identity = 0;
  ProxyResolution resolution = ProxyResolution::FullHD;
  auto operator<=>(const ProxyArtifactKey&) const = default;
};

struct ProxyTask {
  MediaSourceFingerprint source_fingerprint;
  ProxyArtifactKey key;
  JobId job_id = 0;
  std::uint64_t config_generation = 0;
  std::filesystem::path source_path;
  std::string source_name;
  std::filesystem::path proxy_path;
  std::filesystem::path partial_path;
  std::filesystem::path marker_path;
  ProxyConfig config;
};

struct ShutdownMessage {};
using WorkerMessage = std::variant<ProxyTask, ShutdownMessage>;

enum class SendResult { Sent, Full, Closed };

// A bounded hand-over of messages: senders never wait.
class WorkerQueue {
 public:
  SendResult try_send(WorkerMessage message) {
    std::lock_guard lock(mutex_);
    if (closed_) return SendResult::Closed;
    if (items_.size() >= kQueueCapacity) return SendResult::Full;
    items_.push_back(std::move(message));
    ready_.notify_one();
    return SendResult::Sent;
  }
  std::optional<WorkerMessage> receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
    WorkerMessage m = std::move(items_.front());
    items_.pop_front();
    return m;
  }
  std::optional<WorkerMessage> try_receive() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    WorkerMessage m = std::move(items_.front());
    items_.pop_front();
    return m;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WorkerMessage> items_;
  bool closed_ = false;
};

struct StatusInner {
  std::optional<JobId> current_job;
  std::string current_source_name;
  std::unordered_map<JobId, JobState> jobs;
  std::uint64_t submitted = 0;
  std::uint64_t finished = 0;
};

struct ProxyShared {
  std::mutex in_flight_mutex;
  std::set<ProxyArtifactKey> in_flight;
  std::mutex status_mutex;
  StatusInner status;
  std::atomic<std::uint64_t> config_generation{0};
  std::atomic<bool> shutdown{false};

  bool cancelled_since(std::uint64_t generation) const {
    return shutdown.load(std::memory_order_acquire) ||
           config_generation.load(std::memory_order_acquire) != generation;
  }
};

struct ProxyManager {
  WorkerQueue queue;
  ProxyShared shared;
  std::mutex worker_mutex;
  std::thread worker;
  std::mutex stopped_mutex;
  std::condition_variable stopped_signal;
  bool stopped = false;
};

// The manager exists from first use until the process ends.
std::mutex g_manager_mutex;
ProxyManager* g_manager = nullptr;

bool path_exists(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// Removes a folder with its content, or a file; never follows a symbolic
// link out of the cache folder (a link is removed as itself).
void cleanup_partial(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) return;
  if (std::filesystem::is_directory(status))
    std::filesystem::remove_all(path, ec);
  else
    std::filesystem::remove(path, ec);
}

void rollback_submission(ProxyShared& shared, JobId job, const ProxyArtifactKey& key) {
  {
    std::lock_guard lock(shared.in_flight_mutex);
    shared.in_flight.erase(key);
  }
  std::lock_guard lock(shared.status_mutex);
  if (shared.status.submitted > 0) --shared.status.submitted;
  shared.status.jobs.erase(job);
}

void finish_task(ProxyTask& task, ProxyShared& shared, JobState state) {
  cleanup_partial(task.partial_path);
  {
    std::lock_guard lock(shared.in_flight_mutex);
    shared.in_flight.erase(task.key);
  }
  std::lock_guard lock(shared.status_mutex);
  ++shared.status.finished;
  shared.status.jobs[task.job_id] = state;
  if (shared.status.current_job == task.job_id) {
    shared.status.current_job.reset();
    shared.status.current_source_name.clear();
  }
}

// Writes the marker through a descriptor that refuses to follow a link
// planted in the cache folder.
tl::expected<void, std::string> write_marker(const std::filesystem::path& path,
                                             const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return tl::unexpected(IoError::last().message);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const auto e = IoError::last().message;
      ::close(fd);
      return tl::unexpected(e);
    }
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  return {};
}

tl::expected<void, MediaError> run_job(ProxyTask& task, ProxyShared& shared) {
  if (shared.cancelled_since(task.config_generation))
    return tl::unexpected(MediaError("proxy generation cancelled before start"));
  cleanup_partial(task.partial_path);
  std::error_code ec;
  std::filesystem::create_directories(task.partial_path.parent_path(), ec);
  if (ec) return tl::unexpected(MediaError("create proxy cache directory", ec.message()));

  const auto meta = probe_video(task.source_path);
  if (!meta) return tl::unexpected(meta.error());
  const auto [width, height] = proxy_target_size(meta->width, meta->height, task.config);
  if (auto converted = export_prores(task.source_path, task.partial_path, width, height);
      !converted)
    return tl::unexpected(converted.error());

  const MediaError changed("proxy source or configuration changed before publish");
  if (shared.cancelled_since(task.config_generation)) return tl::unexpected(changed);
  const auto now = MediaSourceFingerprint::read(task.source_path);
  if (!now || *now != task.source_fingerprint) return tl::unexpected(changed);
  if (path_exists(task.proxy_path)) cleanup_partial(task.proxy_path);
  if (std::rename(task.partial_path.c_str(), task.proxy_path.c_str()) != 0)
    return tl::unexpected(MediaError("publish proxy artifact", IoError::last().message));
  const std::string marker =
      fmt::format("{}\n{}\n{}\n", kProxyQualityKey, task.key.source_identity,
                  proxy_resolution_name(task.key.resolution));
  if (auto written = write_marker(task.marker_path, marker); !written)
    return tl::unexpected(MediaError("publish proxy completion marker", written.error()));
  return {};
}

void worker_loop(ProxyManager& manager) {
  ProxyShared& shared = manager.shared;
  while (!shared.shutdown.load(std::memory_order_acquire)) {
    auto message = manager.queue.receive_for(100ms);
    if (!message) continue;
    if (std::holds_alternative<ShutdownMessage>(*message)) break;
    ProxyTask& task = std::get<ProxyTask>(*message);
    {
      std::lock_guard lock(shared.status_mutex);
      shared.status.current_source_name = task.source_name;
      shared.status.current_job = task.job_id;
      shared.status.jobs[task.job_id] = JobState::Running;
    }
    JobState final_state = JobState::Completed;
    if (auto done = run_job(task, shared); !done) {
      if (shared.cancelled_since(task.config_generation)) {
        final_state = JobState::Cancelled;
        proxy_log().info("Proxy job {} cancelled: {}", task.job_id, done.error().full_text());
      } else {
        final_state = JobState::Failed;
        proxy_log().error("Proxy job {} failed: {}", task.job_id, done.error().full_text());
      }
    }
    finish_task(task, shared, final_state);
  }
  // Whatever is still queued ends unrun.
  while (auto message = manager.queue.try_receive())
    if (auto* task = std::get_if<ProxyTask>(&*message))
      finish_task(*task, shared, JobState::Cancelled);
  manager.queue.close();
  std::lock_guard lock(manager.stopped_mutex);
  manager.stopped = true;
  manager.stopped_signal.notify_all();
}

ProxyManager& manager() {
  std::lock_guard lock(g_manager_mutex);
  if (!g_manager) {
    // Lives until the process ends: the worker may outlive a shutdown that
    // timed out, and it must never see a destroyed manager.
    g_manager = new ProxyManager();
    ProxyManager* m = g_manager;
    m->worker = std::thread([m] {
      pthread_setname_np(pthread_self(), "quorble-proxy");
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
      worker_loop(*m);
    });
  }
  return *g_manager;
}

ProxyManager* existing_manager() {
  std::lock_guard lock(g_manager_mutex);
  return g_manager;
}

}  // namespace

void note_proxy_config_changed() {
  if (ProxyManager* m = existing_manager()) m->shared.config_generation.fetch_add(1);
}

std::pair<std::uint32_t, std::uint32_t> proxy_target_size(std::uint32_t width,
                                                          std::uint32_t height,
                                                          const ProxyConfig& config) {
  if (!config.enabled) return {width, height};
  return bound_frame_size(width, height, proxy_resolution_max_edge(config.resolution));
}

tl::expected<ProxyRequestResult, MediaError> request_proxy_generation_typed(
    const std::filesystem::path& source) {
  ProxyManager& m = manager();
  ProxyShared& shared = m.shared;
  if (shared.shutdown.load(std::memory_order_acquire))
    return ProxyRequestResult{std::nullopt, ProxyRequestStatus::WorkerUnavailable};
  const ProxyConfig config = get_proxy_config();
  if (!config.enabled) return ProxyRequestResult{std::nullopt, ProxyRequestStatus::Disabled};
  const auto meta = probe_video(source);
  if (!meta) return tl::unexpected(meta.error());
  if (meta->has_alpha) return ProxyRequestResult{std::nullopt, ProxyRequestStatus::AlphaNotSupported};
  const auto fingerprint = MediaSourceFingerprint::read(source);
  if (!fingerprint) return tl::unexpected(MediaError(fingerprint.error().message));

  ProxyArtifactKey key{std::string(kProxyQualityKey), fingerprint->identity_hash(),
                       config.resolution};
  const auto dir = get_media_cache_dir(source, config.resolution);
  const auto proxy_path = dir / "proxy.mov";
  const auto marker_path = dir / "complete";
  if (path_exists(proxy_path) && path_exists(marker_path))
    return ProxyRequestResult{std::nullopt, ProxyRequestStatus::Ready};
  {
    std::lock_guard lock(shared.in_flight_mutex);
    if (!shared.in_flight.insert(key).second)
      return ProxyRequestResult{std::nullopt, ProxyRequestStatus::AlreadyPending};
  }
  const JobId job = next_job_id();
  ProxyTask task;
  task.source_fingerprint = *fingerprint;
  task.key = key;
  task.job_id = job;
  task.config_generation = shared.config_generation.load(std::memory_order_acquire);
  task.source_path = source;
  task.source_name = source.has_filename() ? utf8_lossy(source.filename().native()) : "";
  task.proxy_path = proxy_path;
  task.partial_path = dir / fmt::format("proxy.mov.partial-{}", job);
  task.marker_path = marker_path;
  task.config = ProxyConfig{true, config.resolution};
  {
    std::lock_guard lock(shared.status_mutex);
    ++shared.status.submitted;
    shared.status.jobs[job] = JobState::Queued;
  }
  switch (m.queue.try_send(std::move(task))) {
    case SendResult::Sent:
      return ProxyRequestResult{job, ProxyRequestStatus::Queued};
    case SendResult::Full:
      rollback_submission(shared, job, key);
      return ProxyRequestResult{std::nullopt, ProxyRequestStatus::QueueFull};
    case SendResult::Closed:
      break;
  }
  rollback_submission(shared, job, key);
  return ProxyRequestResult{std::nullopt, ProxyRequestStatus::WorkerUnavailable};
}

ProxyGenerationStatus get_cache_generation_status() {
  ProxyShared& shared = manager().shared;
  std::lock_guard lock(shared.status_mutex);
  const StatusInner& s = shared.status;
  ProxyGenerationStatus out;
  out.current_job = s.current_job;
  out.current_source_name = s.current_source_name;
  out.submitted = s.submitted;
  out.finished = s.finished;
  out.active = s.finished < s.submitted;
  if (s.current_job)
    if (const auto it = s.jobs.find(*s.current_job); it != s.jobs.end()) out.current_state = it->second;
  return out;
}

std::optional<JobState> proxy_job_state(JobId job) {
  ProxyShared& shared = manager().shared;
  std::lock_guard lock(shared.status_mutex);
  const auto it = shared.status.jobs.find(job);
  if (it == shared.status.jobs.end()) return std::nullopt;
  return it->second;
}

bool shutdown_proxy_worker(std::chrono::milliseconds limit) {
  ProxyManager* m = existing_manager();
  if (!m) return true;
  {
    std::lock_guard lock(m->worker_mutex);
    if (!m->worker.joinable()) return true;
  }
  m->shared.shutdown.store(true);
  m->shared.config_generation.fetch_add(1);
  (void)m->queue.try_send(ShutdownMessage{});
  {
    std::unique_lock lock(m->stopped_mutex);
    if (!m->stopped_signal.wait_for(lock, limit, [&] { return m->stopped; })) return false;
  }
  std::lock_guard lock(m->worker_mutex);
  if (m->worker.joinable()) m->worker.join();
  return true;
}

}  // namespace quorble::core
