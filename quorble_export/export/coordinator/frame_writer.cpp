#include "export/coordinator/frame_writer.h"

#include <algorithm>

#include "export/coordinator/coordinator.h"
#include "export/coordinator/validation.h"

namespace quorble::export_::coordinator {

std::size_t FrameWriterPool::default_worker_count() {
  // A PNG takes about as long to write as two frames take to render; more
  // writers than that only crowd the renderer's own threads.
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, 3);
}

FrameWriterPool::FrameWriterPool(std::uint32_t width, std::uint32_t height, bool verify, std::size_t workers)
    : width_(width), height_(height), verify_(verify), capacity_(std::max<std::size_t>(workers, 1) + 1) {
  workers = std::max<std::size_t>(workers, 1);
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

FrameWriterPool::~FrameWriterPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  for (auto& t : threads_) t.join();
}

void FrameWriterPool::submit(std::size_t index, render::RgbaImage image, std::filesystem::path path) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() + busy_ < capacity_; });
  if (outcomes_.size() <= index) outcomes_.resize(index + 1);
  queue_.push_back(Task{index, std::move(image), std::move(path)});
  lock.unlock();
  changed_.notify_all();
}

std::optional<FrameWriterPool::Outcome> FrameWriterPool::next(bool wait) {
  std::unique_lock lock(mutex_);
  const auto ready = [&] { return next_outcome_ < outcomes_.size() && outcomes_[next_outcome_].has_value(); };
  if (wait)
    changed_.wait(lock, ready);
  else if (!ready())
    return std::nullopt;
  std::optional<Outcome> outcome;
  outcome.swap(outcomes_[next_outcome_++]);
  return outcome;
}

void FrameWriterPool::work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();

    Outcome outcome;
    if (auto written = write_png_frame(task.path, task.image.pixels.data(), width_, height_); !written)
      outcome.write_failure = std::move(written.error());
    // The pixels go before the check: the queue's bound is on memory.
    task.image = {};
    if (verify_ && !outcome.write_failure)
      if (auto checked = verify_png(task.path, width_, height_); !checked) outcome.check_failure = std::move(checked.error());

    lock.lock();
    --busy_;
    outcomes_[task.index] = std::move(outcome);
    lock.unlock();
    changed_.notify_all();
  }
}

}  // namespace quorble::export_::coordinator
