// Shared set-up of the GPU layer tests: a device on the best adapter (lavapipe
// on machines without a GPU) with the Khronos validation layer on. Any message
// of the layer fails the test in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/gpu/gpu.h"

namespace quorble::render::gpu::testing {

inline std::span<const std::byte> bytes_of(const void* data, size_t size) {
  return {static_cast<const std::byte*>(data), size};
}

template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
  return bytes_of(v.data(), v.size() * sizeof(T));
}

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Instance::create({.validation = true});
    ASSERT_TRUE(created) << created.error().message;
    instance = *created;
    auto found = instance.request_adapter({.power_preference = PowerPreference::HighPerformance});
    ASSERT_TRUE(found) << found.error().message;
    adapter = *found;
    DeviceDescriptor desc;
    desc.label = "Test Device";
    desc.required_features = adapter.features();
    auto made = adapter.request_device(desc);
    ASSERT_TRUE(made) << made.error().message;
    device = *made;
    queue = device.queue();
  }

  void TearDown() override {
    if (device.impl) (void)device.poll(PollMode::Wait);
    queue = {};
    device = {};
    adapter = {};
    if (!instance.impl) return;
    const auto messages = instance.take_validation_messages();
    std::string all;
    for (const auto& m : messages) all += m + "\n";
    EXPECT_TRUE(messages.empty()) << "validation messages:\n" << all;
  }

  Texture make_texture(uint32_t width, uint32_t height, TextureFormat format, TextureUsageFlags usage,
                       uint32_t samples = 1, const std::string& label = "Test Texture") {
    TextureDescriptor desc;
    desc.label = label;
    desc.size = {width, height, 1};
    desc.format = format;
    desc.usage = usage;
    desc.sample_count = samples;
    auto t = device.create_texture(desc);
    EXPECT_TRUE(t) << t.error().message;
    return t ? *t : Texture{};
  }

  Texture make_target(uint32_t width, uint32_t height, TextureFormat format = TextureFormat::Rgba8Unorm) {
    return make_texture(width, height, format,
                        TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::CopyDst |
                            TextureUsage::TextureBinding);
  }

  TextureView view_of(const Texture& texture) {
    auto v = texture.create_view();
    EXPECT_TRUE(v) << v.error().message;
    return v ? *v : TextureView{};
  }

  ShaderModule shader(const std::string& label, ShaderStageKind stage, std::string_view glsl) {
    auto m = device.create_shader_module({label, stage, glsl});
    EXPECT_TRUE(m) << m.error().message;
    return m ? *m : ShaderModule{};
  }

  // Maps a MapRead buffer and returns its bytes.
  std::vector<uint8_t> read_buffer(const Buffer& buffer) {
    bool done = false;
    auto ok = buffer.map_async(MapMode::Read, 0, 0, [&](Result<void> r) {
      EXPECT_TRUE(r) << r.error().message;
      done = true;
    });
    EXPECT_TRUE(ok) << ok.error().message;
    auto polled = device.poll(PollMode::Wait, std::chrono::seconds(15));
    EXPECT_TRUE(polled) << polled.error().message;
    EXPECT_TRUE(done);
    std::vector<uint8_t> out;
    if (auto range = buffer.mapped_range()) {
      out.resize(range->size());
      std::memcpy(out.data(), range->data(), range->size());
    }
    buffer.unmap();
    return out;
  }

  // Copies mip 0 of a texture into tight rows (4 bytes per texel unless given).
  std::vector<uint8_t> read_texture(const Texture& texture, uint32_t texel_bytes = 4) {
    const uint32_t w = texture.width();
    const uint32_t h = texture.height();
    const uint32_t row = w * texel_bytes;
    const uint32_t padded = (row + 255) / 256 * 256;
    auto buffer = device.create_buffer({"Capture Buffer", uint64_t{padded} * h,
                                        BufferUsage::MapRead | BufferUsage::CopyDst});
    EXPECT_TRUE(buffer);
    auto encoder = device.create_command_encoder("Capture Encoder");
    EXPECT_TRUE(encoder);
    auto copied = encoder->copy_texture_to_buffer({texture, 0, {}}, {*buffer, {0, padded, h}}, {w, h, 1});
    EXPECT_TRUE(copied) << copied.error().message;
    auto cb = encoder->finish();
    EXPECT_TRUE(cb) << cb.error().message;
    auto submitted = queue.submit(*cb);
    EXPECT_TRUE(submitted) << submitted.error().message;
    const auto raw = read_buffer(*buffer);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < h && !raw.empty(); ++y)
      out.insert(out.end(), raw.begin() + y * padded, raw.begin() + y * padded + row);
    return out;
  }

  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
};

}  // namespace quorble::render::gpu::testing
