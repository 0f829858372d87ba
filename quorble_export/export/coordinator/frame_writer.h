#pragma once

// The export's rendered frames written as PNG files by worker threads while
// the next frames render. At most a few frames wait at once, so memory stays
// bounded whatever the export's length; the caller collects the outcomes in
// frame order.

#include <tl/expected.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "export/job.h"
#include "render/capture.h"

namespace quorble::export_::coordinator {

class FrameWriterPool {
 public:
  // What became of one frame: why its write failed, or why the check of
  // the written file did (when checks were asked for).
  struct Outcome {
    std::optional<ExportError> write_failure;
    std::optional<ExportError> check_failure;
  };

  // `verify` checks each written file with `verify_png` in the worker.
  FrameWriterPool(std::uint32_t width, std::uint32_t height, bool verify,
                  std::size_t workers = default_worker_count());
  // Waits for the frames being written; the ones not started yet are
  // dropped.
  ~FrameWriterPool();
  FrameWriterPool(const FrameWriterPool&) = delete;
  FrameWriterPool& operator=(const FrameWriterPool&) = delete;

  // Queues frame `index` (0, 1, 2, ... in order) for `path`, waiting while
  // the queue is full.
  void submit(std::size_t index, render::RgbaImage image, std::filesystem::path path);
  // The outcome of the next frame in order once it is there; none while it
  // is still being written. `wait` blocks until it is.
  std::optional<Outcome> next(bool wait);

  static std::size_t default_worker_count();

 private:
  struct Task {
    std::size_t index = 0;
    render::RgbaImage image;
    std::filesystem::path path;
  };
  void work();

  const std::uint32_t width_;
  const std::uint32_t height_;
  const bool verify_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> queue_;
  std::size_t busy_ = 0;
  std::vector<std::optional<Outcome>> outcomes_;
  std::size_t next_outcome_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorble::export_::coordinator
