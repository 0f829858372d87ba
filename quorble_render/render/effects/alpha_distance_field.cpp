#include "render/effects/alpha_distance_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/numeric.h"
#include "render/effects/handler_registry.h"
#include "render/renderer.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

// Shared by both passes: the uniform block and the neighbour walk. Texels
// are read by integer position, never filtered.
constexpr std::string_view kCommon = R"(
layout(set = 0, binding = 2) uniform AlphaDistanceFieldUniforms {
  vec2 texture_size;
  float jump;
  float _pad;
} params;

layout(location = 0) out vec4 out_color;

const ivec2 kNeighbours[8] = ivec2[8](ivec2(-1, -1), ivec2(0, -1), ivec2(1, -1), ivec2(-1, 0),
                                      ivec2(1, 0), ivec2(-1, 1), ivec2(0, 1), ivec2(1, 1));

bool in_bounds(ivec2 p, ivec2 size) {
  return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

vec4 texel(ivec2 p) {
  return texelFetch(sampler2D(input_texture, input_sampler), p, 0);
}
)";

constexpr std::string_view kSeed = R"(
float alpha_at(ivec2 p, ivec2 size) {
  return in_bounds(p, size) ? texel(p).a : 0.0;
}

void main() {
  ivec2 size = ivec2(params.texture_size);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  bool seed = false;
  if (alpha_at(pixel, size) >= 0.5) {
    for (int i = 0; i < 8; ++i) {
      if (alpha_at(pixel + kNeighbours[i], size) < 0.5) {
        seed = true;
      }
    }
  }
  out_color = seed ? alpha_distance_encode_coord(uvec2(pixel)) : vec4(0.0);
}
)";

constexpr std::string_view kJump = R"(
float squared_distance(ivec2 a, ivec2 b) {
  vec2 d = vec2(a - b);
  return dot(d, d);
}

void main() {
  ivec2 size = ivec2(params.texture_size);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 best = texel(pixel);
  ivec2 coord = alpha_distance_decode_coord(best);
  float best_distance = coord.x >= 0 ? squared_distance(pixel, coord) : 1.0e30;
  int jump = int(params.jump);
  for (int i = 0; i < 8; ++i) {
    ivec2 p = pixel + kNeighbours[i] * jump;
    if (!in_bounds(p, size)) {
      continue;
    }
    vec4 candidate = texel(p);
    ivec2 c = alpha_distance_decode_coord(candidate);
    if (c.x < 0) {
      continue;
    }
    float d = squared_distance(pixel, c);
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  out_color = best;
}
)";

constexpr std::uint32_t kLargestSide = 65535;

struct Uniforms {
  float width, height, jump, pad;
};

// One full-texture pass from `input` into `target`.
void draw_pass(const EffectContext& context, const FullscreenEffectPipeline& pipeline,
               const gpu::TextureView& input, const gpu::TextureView& target,
               const Uniforms& uniforms, const std::string& label) {
  auto buffer = context.pool->get_buffer_with_status(
      *context.device, sizeof(Uniforms), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst,
      label);
  if (!buffer) return;
  std::array<std::byte, sizeof(Uniforms)> bytes;
  std::memcpy(bytes.data(), &uniforms, sizeof(Uniforms));
  (void)context.queue->write_buffer(buffer->first, 0, bytes);
  FrameCounters* stats = context.stats;
  if (stats) {
    stats->buffers_created += buffer->second ? 1 : 0;
    ++stats->buffer_write_calls;
    stats->buffer_write_bytes += sizeof(Uniforms);
  }
  auto group = create_simple_bind_group(*context.device, pipeline.layout, label, input,
                                        context.sampler, buffer->first);
  gpu::RenderPassColorAttachment a{target};
  a.clear_value = {0, 0, 0, 0};
  if (auto pass = context.encoder->begin_render_pass({label, {a}}); pass && group) {
    (void)pass->set_pipeline(pipeline.pipeline);
    (void)pass->set_bind_group(0, *group);
    (void)pass->draw(3, 1);
    pass->end();
    if (stats) {
      ++stats->render_passes;
      ++stats->draw_calls;
    }
  }
  context.pool->return_buffer(std::move(buffer->first));
}

}  // namespace

std::vector<std::uint32_t> refined_jump_sequence(std::uint32_t n) {
  if (n == 0) return {};
  std::uint32_t step = n;
  if (!std::has_single_bit(n)) step = n > 0x80000000u ? 1u : std::bit_ceil(n) / 2;
  std::vector<std::uint32_t> steps;
  for (; step >= 1; step /= 2) steps.push_back(step);
  steps.push_back(1);
  return steps;
}

void AlphaDistanceField::init(const gpu::Device& device) {
  const auto part = [](std::string_view own) {
    return shaders::effect_fragment_text(std::string(kCommon) + std::string(own), false);
  };
  seed_ = build_fullscreen_effect_pipeline(device, gpu::TextureFormat::Rgba8Unorm,
                                           "Alpha Distance Field", "Alpha Boundary Seed Pipeline",
                                           part(kSeed));
  jump_ = build_fullscreen_effect_pipeline(device, gpu::TextureFormat::Rgba8Unorm,
                                           "Alpha Distance Field",
                                           "Alpha Distance Jump Flood Pipeline", part(kJump));
}

std::optional<gpu::Texture> AlphaDistanceField::generate(const EffectContext& context,
                                                         float radius) const {
  if (!seed_ || !jump_ || !context.device || !context.encoder || !context.pool) return std::nullopt;
  const std::uint32_t w = std::max(context.output_width, 1u);
  const std::uint32_t h = std::max(context.output_height, 1u);
  if (w > kLargestSide || h > kLargestSide) return std::nullopt;
  const auto take = [&](const char* label) {
    return context.pool->get_texture(*context.device, w, h, gpu::TextureFormat::Rgba8Unorm,
                                     gpu::TextureUsage::RenderAttachment |
                                         gpu::TextureUsage::TextureBinding |
                                         gpu::TextureUsage::CopySrc,
                                     1, label);
  };
  auto a = take("Alpha Distance A");
  auto b = take("Alpha Distance B");
  std::optional<gpu::TextureView> view_a, view_b;
  if (a) view_a = a->create_view().value_or(gpu::TextureView{});
  if (b) view_b = b->create_view().value_or(gpu::TextureView{});
  if (!view_a || !*view_a || !view_b || !*view_b) {
    if (a) context.pool->return_texture(std::move(*a));
    if (b) context.pool->return_texture(std::move(*b));
    return std::nullopt;
  }

  const float fw = float(w), fh = float(h);
  draw_pass(context, seed_, context.input, *view_a, {fw, fh, 0, 0}, "Alpha Boundary Seed Pass");
  // A seed further away than the texture's larger side cannot be nearer
  // than one inside it, so the reach stops there.
  const float reach = std::fmin(std::ceil(std::fmax(radius, 1.0f)), float(std::max(w, h)));
  const auto steps = refined_jump_sequence(core::saturating_cast<std::uint32_t>(reach));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bool even = i % 2 == 0;
    draw_pass(context, jump_, even ? *view_a : *view_b, even ? *view_b : *view_a,
              {fw, fh, float(steps[i]), 0}, "Alpha Distance Jump Flood Pass");
  }
  const bool in_b = steps.size() % 2 == 1;
  context.pool->return_texture(std::move(in_b ? *a : *b));
  return in_b ? *b : *a;
}

}  // namespace quorble::render
