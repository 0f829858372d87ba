#include "render/image_loader.h"

#include <librsvg/rsvg.h>
#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "core/base/file_read.h"
#include "render/pool.h"

namespace quorble::render {

namespace {

bool is_svg(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext == "svg";
}

// Image files come from outside (paths stored in projects): only regular
// files up to this size are read, through the descriptor that was checked,
// and opening never waits on a pipe or device.
constexpr std::uint64_t kMaxImageFileBytes = 512ull * 1024 * 1024;
// Decoded raster images above this many pixels (16384 x 16384, 1 GiB of
// RGBA) are refused before their pixels are allocated; anything shown is
// scaled to the GPU's 8192-texel limit anyway.
constexpr std::uint64_t kMaxDecodedPixels = 1ull << 28;

tl::expected<std::vector<std::uint8_t>, std::string> read_image_bytes(const std::filesystem::path& path) {
  auto bytes = core::read_regular_file(path, kMaxImageFileBytes);
  if (!bytes) return tl::make_unexpected("Failed to read image file: " + bytes.error());
  return bytes;
}

tl::expected<DecodedImage, std::string> rasterise_svg(const std::filesystem::path& path) {
  auto bytes = read_image_bytes(path);
  if (!bytes) return tl::make_unexpected(bytes.error());
  GError* error = nullptr;
  // Parsed from the bytes read, with the file as base so relative
  // references inside the drawing still resolve.
  GFile* base = g_file_new_for_path(path.c_str());
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes->data(), gssize(bytes->size()), nullptr);
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(stream);
  g_object_unref(base);
  if (!handle) {
    std::string message = error ? error->message : "Failed to read SVG";
    if (error) g_error_free(error);
    return tl::make_unexpected(message);
  }
  std::unique_ptr<RsvgHandle, void (*)(gpointer)> owned(handle, g_object_unref);
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    RsvgRectangle ink{}, logical{};
    if (rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr)) {
      w = logical.width;
      h = logical.height;
    }
  }
  const double rw = std::fmax(std::round(w), 1.0);
  const double rh = std::fmax(std::round(h), 1.0);
  // No texture is larger than the GPU's limit (8192 a side): a larger
  // drawing is rasterised scaled down to fit, keeping its aspect, instead
  // of filling gigabytes with pixels that would be thrown away.
  constexpr double kMaxSide = 8192.0;
  if (!(rw < 536870912.0) || !(rh < 536870912.0)) return tl::make_unexpected(std::string("Failed to create pixmap for SVG"));
  const double fit = std::fmin(1.0, std::fmin(kMaxSide / rw, kMaxSide / rh));
  const int pw = std::max(1, int(std::round(rw * fit)));
  const int ph = std::max(1, int(std::round(rh * fit)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return tl::make_unexpected(std::string("Failed to create pixmap for SVG"));
  }
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, double(pw), double(ph)};
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  if (!ok) {
    std::string message = error ? error->message : "Failed to render SVG";
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    return tl::make_unexpected(message);
  }
  cairo_surface_flush(surface);
  DecodedImage image;
  image.width = std::uint32_t(pw);
  image.height = std::uint32_t(ph);
  image.rgba.resize(std::size_t(pw) * ph * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Cairo's ARGB32 is a native-endian word with premultiplied colour: bytes
  // B, G, R, A on little-endian machines.
  for (int y = 0; y < ph; ++y) {
    const unsigned char* row = data + std::ptrdiff_t(y) * stride;
    for (int x = 0; x < pw; ++x) {
      const std::uint32_t word = reinterpret_cast<const std::uint32_t*>(row)[x];
      std::uint8_t* out = &image.rgba[(std::size_t(y) * pw + x) * 4];
      out[0] = std::uint8_t(word >> 16);
      out[1] = std::uint8_t(word >> 8);
      out[2] = std::uint8_t(word);
      out[3] = std::uint8_t(word >> 24);
    }
  }
  cairo_surface_destroy(surface);
  // Rasterised colour is premultiplied; media textures hold straight alpha,
  // so that the image pipeline's multiplication is the only one.
  unpremultiply(image.rgba);
  return image;
}

}  // namespace

void unpremultiply(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
  }
}

tl::expected<DecodedImage, std::string> decode_image_file(const std::filesystem::path& path) {
  if (is_svg(path)) return rasterise_svg(path);
  auto bytes = read_image_bytes(path);
  if (!bytes) return tl::make_unexpected(bytes.error());
  if (bytes->size() > std::size_t(INT32_MAX)) return tl::make_unexpected(std::string("Failed to decode image: file too large"));
  const auto* data = bytes->data();
  const int size = int(bytes->size());
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(data, size, &w, &h, &channels) &&
      std::uint64_t(w) * std::uint64_t(h) > kMaxDecodedPixels)
    return tl::make_unexpected(fmt::format("Failed to decode image: {}x{} pixels is too large", w, h));
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return tl::make_unexpected(std::string("Failed to decode image: ") + (reason ? reason : "unknown error"));
  }
  DecodedImage image;
  image.width = std::uint32_t(w);
  image.height = std::uint32_t(h);
  image.rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
  stbi_image_free(pixels);
  return image;
}

gpu::Result<ImageTexture> create_texture_from_rgba(const gpu::Device& device, const gpu::Queue& queue,
                                                   std::span<const std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height,
                                                   const std::string& label,
                                                   const gpu::BindGroupLayout& layout,
                                                   const std::string& group_label) {
  if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4)
    return tl::make_unexpected(gpu::Error{gpu::ErrorKind::Validation, "image pixels do not match its size"});
  // Larger than the device allows: scaled down to fit rather than refused.
  const auto [tw, th] = fit_texture_size(width, height, device.limits().max_texture_dimension_2d);
  std::vector<std::uint8_t> scaled;
  if (tw != width || th != height) {
    scaled.resize(std::size_t{tw} * th * 4);
    stbir_resize_uint8(rgba.data(), int(width), int(height), 0, scaled.data(), int(tw), int(th), 0, 4);
    rgba = scaled;
  }
  auto texture = device.create_texture({.label = label,
                                        .size = {tw, th, 1},
                                        .format = gpu::TextureFormat::Rgba8Unorm,
                                        .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  if (!texture) return tl::make_unexpected(texture.error());
  if (auto w = queue.write_texture({*texture, 0, {}}, std::as_bytes(rgba.first(std::size_t{tw} * th * 4)),
                                   {0, tw * 4, th}, {tw, th, 1});
      !w)
    return tl::make_unexpected(w.error());
  auto view = texture->create_view();
  if (!view) return tl::make_unexpected(view.error());
  auto sampler = device.create_sampler({.mag_filter = gpu::FilterMode::Linear, .min_filter = gpu::FilterMode::Linear});
  if (!sampler) return tl::make_unexpected(sampler.error());
  auto group = device.create_bind_group(
      {group_label, layout, {{.binding = 0, .texture_view = *view}, {.binding = 1, .sampler = *sampler}}});
  if (!group) return tl::make_unexpected(group.error());
  return ImageTexture{*texture, *group};
}

tl::expected<ImageTexture, std::string> create_texture_from_image_file(
    const gpu::Device& device, const gpu::Queue& queue, const std::filesystem::path& path,
    const gpu::BindGroupLayout& layout) {
  auto image = decode_image_file(path);
  if (!image) return tl::make_unexpected(image.error());
  auto made = create_texture_from_rgba(device, queue, image->rgba, image->width, image->height,
                                       path.string(), layout, "Image Bind Group");
  if (!made) return tl::make_unexpected(made.error().message);
  return std::move(*made);
}

}  // namespace quorble::render
