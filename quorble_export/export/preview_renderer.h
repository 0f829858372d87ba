#pragma once

// Renders composition frames for the preview cache while the editor is
// idle, on the shell's background prerender worker, with its own GPU device
// and its own copy of the project. The worker keeps one renderer across
// jobs and swaps the document instead of creating a new device.

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>

#include "export/headless.h"

namespace quorble::export_ {

class BackgroundPreviewRenderer {
 public:
  static tl::expected<BackgroundPreviewRenderer, ExportError> create(core::Project project,
                                                                     std::uint32_t composition_id,
                                                                     std::uint32_t render_width,
                                                                     std::uint32_t render_height,
                                                                     std::uint32_t composition_width,
                                                                     std::uint32_t composition_height,
                                                                     std::uint32_t quality_percent);

  // Keeps the device and renderer; on an error nothing changes.
  tl::expected<void, ExportError> replace_project(core::Project project, std::uint32_t composition_id,
                                                  std::uint32_t render_width, std::uint32_t render_height,
                                                  std::uint32_t composition_width, std::uint32_t composition_height,
                                                  std::uint32_t quality_percent);

  // The frame at the render size (render width × height), or nothing when every pixel is
  // transparent.
  tl::expected<std::optional<render::RgbaImage>, ExportError> render_rgba(std::uint32_t frame, double time);

  HeadlessExportContext& context() { return *context_; }
  std::uint32_t composition_id() const { return composition_id_; }

 private:
  BackgroundPreviewRenderer() = default;
  std::unique_ptr<HeadlessExportContext> context_;
  std::unique_ptr<core::Project> project_;
  std::uint32_t composition_width_ = 0;
  std::uint32_t composition_height_ = 0;
  std::uint32_t composition_id_ = 0;
};

}  // namespace quorble::export_
