#include "render/capture.h"

#include <chrono>
#include <cstring>

#include <fmt/format.h>

namespace quorble::render {

tl::expected<RgbaImage, std::string> capture_texture_to_image(const gpu::Device& device,
                                                               const gpu::Queue& queue,
                                                               const gpu::Texture& texture,
                                                               std::uint32_t width,
                                                               std::uint32_t height) {
  const std::uint64_t unpadded = std::uint64_t{4} * width;
  const std::uint64_t padded = (unpadded + 255) / 256 * 256;
  auto buffer = device.create_buffer(
      {"Capture Buffer", padded * height, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  if (!buffer) return tl::make_unexpected(buffer.error().message);
  auto encoder = device.create_command_encoder("Capture Encoder");
  if (!encoder) return tl::make_unexpected(encoder.error().message);
  auto copied = encoder->copy_texture_to_buffer(
      {texture, 0, {}}, {*buffer, {0, static_cast<std::uint32_t>(padded), height}},
      {width, height, 1});
  if (!copied) return tl::make_unexpected(copied.error().message);
  auto commands = encoder->finish();
  if (!commands) return tl::make_unexpected(commands.error().message);
  if (auto s = queue.submit(*commands); !s) return tl::make_unexpected(s.error().message);

  std::optional<gpu::Result<void>> outcome;
  auto mapped = buffer->map_async(gpu::MapMode::Read, 0, 0,
                                  [&outcome](gpu::Result<void> r) { outcome = std::move(r); });
  if (!mapped) return tl::make_unexpected(mapped.error().message);
  auto polled = device.poll(gpu::PollMode::Wait, std::chrono::seconds(15));
  if (!polled) return tl::make_unexpected("GPU readback polling failed: " + polled.error().message);
  if (!outcome) {
    // The mapping callback runs inside a poll; one more short wait lets a
    // late completion arrive.
    (void)device.poll(gpu::PollMode::Wait, std::chrono::milliseconds(100));
  }
  if (!outcome) return tl::make_unexpected(std::string("Timed out waiting for GPU frame readback after 15s"));
  if (!*outcome) return tl::make_unexpected(outcome->error().message);

  RgbaImage image;
  image.width = width;
  image.height = height;
  {
    auto range = buffer->mapped_range();
    if (range) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(range->data());
      if (unpadded == padded) {
        image.pixels.assign(bytes, bytes + range->size());
      } else {
        image.pixels.reserve(unpadded * height);
        for (std::uint32_t y = 0; y < height && (y + 1) * padded <= range->size() + (padded - unpadded); ++y)
          image.pixels.insert(image.pixels.end(), bytes + y * padded, bytes + y * padded + unpadded);
      }
    }
  }
  buffer->unmap();
  if (image.pixels.size() < unpadded * height)
    return tl::make_unexpected(std::string("Failed to create image buffer"));
  image.pixels.resize(unpadded * height);
  return image;
}

std::string bytes_list(const std::array<std::uint8_t, 4>& b) {
  return fmt::format("[{}, {}, {}, {}]", b[0], b[1], b[2], b[3]);
}

}  // namespace quorble::render
