#include "export/coordinator/validation.h"

#include <fmt/format.h>
#include <stb_image.h>

#include <limits>
#include <system_error>

#include "core/base/text.h"

namespace quorble::export_::coordinator {

namespace {

using api::diagnostics::AppError;

AppError validation_error(std::string_view code) { return AppError::make(code, code); }

// Any kind of file-system object; an inspection error counts as absent.
bool validation_exists_as_anything(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension) {
  path.replace_extension(std::string(extension));
  return path;
}

}  // namespace

bool is_blank(std::string_view text) { return core::trim_white_space(text).empty(); }

bool is_plain_name_component(std::string_view text) {
  if (text.empty() || text == "." || text == "..") return false;
  return text.find('/') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

tl::expected<void, AppError> validate_filename_component(std::string_view text) {
  if (is_blank(text) || !is_plain_name_component(text))
    return tl::unexpected(validation_error("export.validation.filename"));
  return {};
}

std::string frame_file_name(std::string_view prefix, std::uint32_t index) {
  return fmt::format("{}_{:05}.png", prefix, index);
}

tl::expected<ExportPlan, AppError> ExportValidator::plan(const ExportRequest& request,
                                                         const ExportCapabilityRegistry& registry) {
  const ExportJobConfig& config = request.job_config;
  if (config.width == 0 || config.height == 0)
    return tl::unexpected(validation_error("export.validation.dimensions"));
  if (config.frames_per_second == 0) return tl::unexpected(validation_error("export.validation.frame_rate"));
  if (config.frame_count == 0) return tl::unexpected(validation_error("export.validation.duration"));

  ExportPlan plan;
  if (const auto* png = std::get_if<PngSequenceTarget>(&config.target)) {
    // A blank folder would publish into the process's working directory.
    if (is_blank(png->directory.string())) return tl::unexpected(validation_error("export.validation.output_required"));
    if (is_blank(png->file_prefix) || !is_plain_name_component(png->file_prefix))
      return tl::unexpected(validation_error("export.validation.filename"));
    plan.target = PlanPngSequence{png->directory, png->file_prefix};
    plan.keep_alpha = true;
    plan.has_audio = false;
  } else {
    const auto& video = std::get<VideoTarget>(config.target);
    const std::string name = video.output_path.filename().string();
    if (video.output_path.empty() || !is_plain_name_component(name) ||
        is_blank(video.output_path.parent_path().string()))
      return tl::unexpected(validation_error("export.validation.output_required"));
    if (!core::is_valid_utf8(name) || !validate_filename_component(name))
      return tl::unexpected(validation_error("export.validation.filename"));
    const VideoFormat& format = video_format(video.format_index);
    if (video.include_alpha && !format.alpha_supported)
      return tl::unexpected(
          validation_error("export.validation.alpha_unsupported").with_context("format_id", format.id));
    if (video.audio_bitrate_kbps == 0 || (video.video_bitrate_mbps == 0 && !format.codec_managed_bitrate))
      return tl::unexpected(validation_error("export.validation.bitrate"));
    auto backend = registry.backend_for(video.format_index);
    if (!backend) return tl::unexpected(std::move(backend.error()));
    PlanVideo target;
    target.output_path = with_extension(video.output_path, format.extension);
    target.video_bitrate_mbps = video.video_bitrate_mbps;
    target.audio_bitrate_kbps = video.audio_bitrate_kbps;
    target.format_index = video.format_index;
    target.include_alpha = video.include_alpha;
    target.keep_intermediates = video.keep_intermediates;
    target.backend = *backend;
    plan.target = std::move(target);
    plan.keep_alpha = video.include_alpha;
    plan.has_audio = format.has_audio;
  }

  if (request.fail_if_exists) {
    bool exists = false;
    if (const auto* png = plan.png_sequence()) {
      for (std::uint32_t i = 0; i < config.frame_count && !exists; ++i)
        exists = validation_exists_as_anything(png->directory / frame_file_name(png->file_prefix, i));
    } else {
      exists = validation_exists_as_anything(plan.video()->output_path);
    }
    if (exists) return tl::unexpected(validation_error("export.validation.destination_exists"));
  }

  if (std::uint64_t{request.start_frame} + config.frame_count > std::numeric_limits<std::uint32_t>::max())
    return tl::unexpected(validation_error("export.validation.duration"));

  plan.job_timeout = request.job_timeout;
  plan.encode_timeout = request.encode_timeout;
  plan.verify_timeout = request.verify_timeout;
  plan.publish_timeout = request.publish_timeout;
  plan.job_id = request.job_id;
  plan.expected_revision = request.expected_revision;
  plan.composition_id = request.composition_id;
  plan.width = config.width;
  plan.height = config.height;
  plan.frames_per_second = config.frames_per_second;
  plan.start_frame = request.start_frame;
  plan.end_frame = request.start_frame + config.frame_count;
  plan.attempt = request.attempt;
  plan.fail_if_exists = request.fail_if_exists;
  plan.render_option = request.render_option;
  return plan;
}

tl::expected<void, ExportError> verify_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 0);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return tl::unexpected(ExportError(fmt::format("failed to decode {}: {}", path.string(),
                                                  reason ? reason : "unknown error")));
  }
  stbi_image_free(pixels);
  if (std::uint32_t(w) != width || std::uint32_t(h) != height)
    return tl::unexpected(ExportError("PNG dimensions do not match the export plan"));
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return tl::unexpected(ExportError(ec.message()));
  if (size == 0) return tl::unexpected(ExportError("PNG export artifact is empty"));
  return {};
}

}  // namespace quorble::export_::coordinator
