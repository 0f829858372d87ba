#include "api/session/image_size.h"

#include <librsvg/rsvg.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/base/file_read.h"
#include "core/base/numeric.h"
#include "core/project/asset_registry.h"

namespace quorble::api::session {

namespace {

bool is_svg(const std::filesystem::path& path) {
  std::string ext = path.filename().extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext == ".svg";
}

// Rounded half away from zero; negative and NaN as 0; at least 1.
std::uint32_t svg_side(double value) {
  const double rounded = std::isnan(value) ? 0.0 : std::fmax(std::round(value), 0.0);
  return std::max<std::uint32_t>(core::saturating_cast<std::uint32_t>(rounded), 1);
}

tl::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> svg_size(
    const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  GError* error = nullptr;
  // Parsed from the bytes read, with the file as base so relative
  // references inside the drawing resolve as when it is drawn.
  GFile* base = g_file_new_for_path(path.c_str());
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(stream);
  g_object_unref(base);
  if (handle == nullptr) {
    std::string message = error != nullptr ? error->message : "Failed to read SVG";
    if (error != nullptr) g_error_free(error);
    return tl::make_unexpected(std::move(message));
  }
  const std::unique_ptr<RsvgHandle, void (*)(gpointer)> owned(handle, g_object_unref);
  gdouble w = 0.0, h = 0.0;
  // A document without an absolute width and height (a view box alone, or
  // percentages) takes the size of what it draws, as the renderer does.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    RsvgRectangle ink{}, logical{};
    if (rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr)) {
      w = logical.width;
      h = logical.height;
    }
  }
  return std::pair{svg_side(w), svg_side(h)};
}

}  // namespace

tl::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> read_image_size(
    const std::filesystem::path& path) {
  auto bytes = core::read_regular_file(path, kMaxImageFileBytes);
  if (!bytes) return tl::make_unexpected("Failed to read image file: " + bytes.error());
  if (is_svg(path)) return svg_size(path, *bytes);
  if (bytes->size() > static_cast<std::size_t>(INT32_MAX))
    return tl::make_unexpected(std::string("Failed to decode image: file too large"));
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    return tl::make_unexpected(std::string("Failed to decode image: ") + (reason != nullptr ? reason : "unknown error"));
  }
  if (w <= 0 || h <= 0) return tl::make_unexpected(std::string("Failed to decode image: no pixels"));
  return std::pair{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

void install_image_size_reader() {
  core::set_image_size_reader(
      [](const std::string& path) -> tl::expected<std::pair<std::uint32_t, std::uint32_t>, core::AssetError> {
        auto size = read_image_size(path);
        if (!size) return tl::make_unexpected(core::AssetError{std::move(size.error())});
        return *size;
      });
}

}  // namespace quorble::api::session
