#include "render/effects/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

// The kernel is renormalised over the taps that fall inside the texture, so
// edges do not darken; half a kernel reaches at most 63 texels.
//
// When the input has the target's size (every pass but a resampling one),
// the taps sit exactly on texel centres: they are fetched directly, the
// loop runs over the taps inside the texture only, and each weight serves
// the two taps at the same distance. On a software rasteriser a filtered
// sample and an exp() per tap cost many times the fetch; the result is the
// same sum. A resampling pass keeps the filtered taps.
constexpr std::string_view kBlurFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(set = 0, binding = 2) uniform BlurUniforms {
  float radius;
  float _pad0;
  vec2 direction;
  vec2 texture_size;
  vec2 _pad1;
} u;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
float gaussian_weight(float d, float sigma) { return exp(-(d * d) / (2.0 * sigma * sigma)); }
void main() {
  if (!(u.radius > 0.0)) {
    out_color = texture(sampler2D(input_texture, input_sampler), uv);
    return;
  }
  int half_taps = int(min(63.0, ceil(u.radius)));
  float sigma = u.radius / 2.0;
  ivec2 size = ivec2(u.texture_size);
  if (textureSize(sampler2D(input_texture, input_sampler), 0) == size) {
    ivec2 p = clamp(ivec2(uv * u.texture_size), ivec2(0), size - 1);
    ivec2 axis = ivec2(AXIS);
    int along = p.x * axis.x + p.y * axis.y;
    int before = min(half_taps, along);
    int after = min(half_taps, size.x * axis.x + size.y * axis.y - 1 - along);
    vec4 sum = texelFetch(sampler2D(input_texture, input_sampler), p, 0);
    float total = 1.0;
    float k = -1.0 / (2.0 * sigma * sigma);
    int both = min(before, after);
    for (int i = 1; i <= both; ++i) {
      float w = exp(float(i * i) * k);
      sum += (texelFetch(sampler2D(input_texture, input_sampler), p - axis * i, 0) +
              texelFetch(sampler2D(input_texture, input_sampler), p + axis * i, 0)) * w;
      total += 2.0 * w;
    }
    for (int i = both + 1; i <= before; ++i) {
      float w = exp(float(i * i) * k);
      sum += texelFetch(sampler2D(input_texture, input_sampler), p - axis * i, 0) * w;
      total += w;
    }
    for (int i = both + 1; i <= after; ++i) {
      float w = exp(float(i * i) * k);
      sum += texelFetch(sampler2D(input_texture, input_sampler), p + axis * i, 0) * w;
      total += w;
    }
    out_color = sum / total;
    return;
  }
  vec2 step = AXIS / u.texture_size;
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int i = -half_taps; i <= half_taps; ++i) {
    vec2 c = uv + step * float(i);
    float along = dot(c, AXIS);
    if (along >= 0.0 && along <= 1.0) {
      float w = gaussian_weight(float(i), sigma);
      sum += texture(sampler2D(input_texture, input_sampler), c) * w;
      total += w;
    }
  }
  out_color = sum / total;
}
)glsl";

constexpr std::string_view kPassthroughFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(sampler2D(input_texture, input_sampler), uv); }
)glsl";

std::string with_axis(std::string_view source, std::string_view axis) {
  std::string text(source);
  const std::size_t line_end = text.find('\n') + 1;
  text.insert(line_end, "#define AXIS " + std::string(axis) + "\n");
  return text;
}

constexpr gpu::TextureUsageFlags kIntermediate =
    gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
constexpr gpu::TextureUsageFlags kOutput = gpu::TextureUsage::CopySrc |
                                           gpu::TextureUsage::TextureBinding |
                                           gpu::TextureUsage::RenderAttachment;

std::optional<gpu::Texture> take(const EffectContext& c, std::uint32_t w, std::uint32_t h,
                                 gpu::TextureUsageFlags usage, const std::string& label) {
  auto t = c.pool->get_texture(*c.device, std::max(w, 1u), std::max(h, 1u), c.format, usage, 1, label);
  if (!t) return std::nullopt;
  return *t;
}

// One full-target pass drawing `group` through `pipeline` into `target`.
bool draw_pass(const EffectContext& c, const gpu::RenderPipeline& pipeline,
               const gpu::BindGroup& group, const gpu::Texture& target, const std::string& label) {
  auto view = target.create_view();
  if (!view) return false;
  gpu::RenderPassColorAttachment a{*view};
  a.clear_value = {0, 0, 0, 0};
  auto pass = c.encoder->begin_render_pass({label, {a}});
  if (!pass) return false;
  (void)pass->set_pipeline(pipeline);
  (void)pass->set_bind_group(0, group);
  (void)pass->draw(3, 1);
  pass->end();
  return true;
}

bool blur_pass_hv(const EffectContext& c, const GaussianBlurShaders& s,
                  const gpu::TextureView& input, const gpu::Texture& output, std::uint32_t w,
                  std::uint32_t h, const std::string& label, float radius) {
  auto temp = take(c, w, h, kIntermediate, label + " Temp");
  if (!temp) return false;
  BlurUniforms u;
  u.radius = radius;
  u.texture_size[0] = float(w);
  u.texture_size[1] = float(h);
  auto buffer = c.device->create_buffer_init({label + " Uniforms", std::as_bytes(std::span(&u, 1)),
                                              gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  auto temp_view = temp->create_view();
  bool ok = buffer && temp_view;
  if (ok) {
    const auto group = [&](const gpu::TextureView& view, const std::string& name) {
      return c.device->create_bind_group({name,
                                          s.layout,
                                          {{.binding = 0, .texture_view = view},
                                           {.binding = 1, .sampler = c.sampler},
                                           {.binding = 2, .buffer = gpu::BufferBinding{*buffer, 0, 0}}}});
    };
    auto hg = group(input, label + " H BG");
    ok = hg && draw_pass(c, s.horizontal, *hg, *temp, label + " Horizontal");
    if (ok) {
      auto vg = group(*temp_view, label + " V BG");
      ok = vg && draw_pass(c, s.vertical, *vg, output, label + " Vertical");
    }
  }
  c.pool->return_texture(std::move(*temp));
  return ok;
}

bool passthrough_blit(const EffectContext& c, const GaussianBlurShaders& s,
                      const gpu::TextureView& source, const gpu::Texture& target,
                      const std::string& label) {
  // The pass binds the blur layout, whose uniform slot the copy never reads.
  const BlurUniforms unused;
  auto buffer = c.device->create_buffer_init({label + " Dummy Uniform",
                                              std::as_bytes(std::span(&unused, 1)),
                                              gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  if (!buffer) return false;
  auto group = c.device->create_bind_group({label,
                                            s.layout,
                                            {{.binding = 0, .texture_view = source},
                                             {.binding = 1, .sampler = c.sampler},
                                             {.binding = 2, .buffer = gpu::BufferBinding{*buffer, 0, 0}}}});
  return group && draw_pass(c, s.passthrough, *group, target, label);
}

}  // namespace

gpu::Result<void> GaussianBlurShaders::init(const gpu::Device& device, gpu::TextureFormat format,
                                            const std::string& label) {
  gpu::BindGroupLayoutDescriptor ld{label + " BindGroupLayout", {}};
  ld.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1, .visibility = gpu::ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}});
  ld.entries.push_back({.binding = 2, .visibility = gpu::ShaderStage::Fragment, .buffer = gpu::BufferBindingLayout{}});
  auto made_layout = device.create_bind_group_layout(ld);
  if (!made_layout) return tl::make_unexpected(made_layout.error());
  auto pipeline_layout = device.create_pipeline_layout({label + " PipelineLayout", {*made_layout}});
  if (!pipeline_layout) return tl::make_unexpected(pipeline_layout.error());
  auto vs = device.create_shader_module(
      {label + " Shader", gpu::ShaderStageKind::Vertex, shaders::fullscreen_triangle_vertex()});
  if (!vs) return tl::make_unexpected(vs.error());
  const auto pipeline = [&](const std::string& source,
                            const std::string& name) -> gpu::Result<gpu::RenderPipeline> {
    auto fs = device.create_shader_module({label + " Shader", gpu::ShaderStageKind::Fragment, source});
    if (!fs) return tl::make_unexpected(fs.error());
    gpu::RenderPipelineDescriptor desc;
    desc.label = label + " " + name + " Pipeline";
    desc.layout = *pipeline_layout;
    desc.vertex = {*vs, {}};
    desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{format, gpu::BlendState::replace()}}};
    return device.create_render_pipeline(desc);
  };
  auto h = pipeline(with_axis(kBlurFragment, "vec2(1.0, 0.0)"), "Horizontal");
  if (!h) return tl::make_unexpected(h.error());
  auto v = pipeline(with_axis(kBlurFragment, "vec2(0.0, 1.0)"), "Vertical");
  if (!v) return tl::make_unexpected(v.error());
  auto p = pipeline(std::string(kPassthroughFragment), "Passthrough");
  if (!p) return tl::make_unexpected(p.error());
  horizontal = *h;
  vertical = *v;
  passthrough = *p;
  layout = *made_layout;
  return {};
}

std::vector<float> decompose_gaussian_blur_radius(float radius) {
  if (std::isnan(radius)) return {63.0f};
  if (radius <= 0.0f) return {0.0f};
  if (radius <= 63.0f) return {radius};
  std::vector<float> passes;
  float v = radius * radius;
  while (v > 3969.397f && passes.size() < 12) {
    passes.push_back(63.0f);
    v -= 3969.0f;
  }
  if (v > 0.000001f) passes.push_back(std::sqrt(v));
  return passes;
}

GaussianBlurLevel gaussian_blur_level(float radius, bool can_resample) {
  if (radius <= 24.0f || !can_resample) return {0, radius};
  // NaN fails every comparison and takes the largest reduction.
  const std::uint32_t shift = radius <= 64.0f ? 1u : radius <= 160.0f ? 2u : 3u;
  return {shift, radius / float(1u << shift)};
}

std::optional<gpu::Texture> apply_separable_gaussian_blur_at_size(
    const EffectContext& c, const GaussianBlurShaders& s, const gpu::TextureView& input,
    std::uint32_t width, std::uint32_t height, const std::string& label, float radius) {
  if (!c.device || !c.encoder || !c.pool || !s.ready()) return std::nullopt;
  const std::vector<float> passes = decompose_gaussian_blur_radius(radius);
  auto output = take(c, width, height, kOutput, label + " Output");
  if (!output) return std::nullopt;
  if (passes.size() == 1) {
    if (!blur_pass_hv(c, s, input, *output, width, height, label, passes[0])) return std::nullopt;
    return output;
  }
  auto ping = take(c, width, height, kIntermediate, label + " Ping");
  auto pong = take(c, width, height, kIntermediate, label + " Pong");
  bool ok = ping && pong;
  std::optional<gpu::TextureView> current = input;
  for (std::size_t i = 0; ok && i < passes.size(); ++i) {
    const bool last = i + 1 == passes.size();
    const gpu::Texture& target = last ? *output : (i % 2 == 0 ? *ping : *pong);
    ok = blur_pass_hv(c, s, *current, target, width, height, label + " Pass " + std::to_string(i),
                      passes[i]);
    if (ok && !last) {
      auto view = target.create_view();
      ok = view.has_value();
      if (ok) current = *view;
    }
  }
  if (ping) c.pool->return_texture(std::move(*ping));
  if (pong) c.pool->return_texture(std::move(*pong));
  if (!ok) return std::nullopt;
  return output;
}

std::optional<gpu::Texture> apply_separable_gaussian_blur(const EffectContext& c,
                                                          const GaussianBlurShaders& s,
                                                          const gpu::TextureView& input,
                                                          const std::string& label, float radius) {
  const std::uint32_t w = std::max(c.output_width, 1u), h = std::max(c.output_height, 1u);
  const GaussianBlurLevel level = gaussian_blur_level(radius, bool(s.passthrough));
  if (level.shift == 0)
    return apply_separable_gaussian_blur_at_size(c, s, input, w, h, label, radius);
  if (!c.device || !c.encoder || !c.pool || !s.ready()) return std::nullopt;
  const std::uint32_t lw = std::max(w >> level.shift, 1u), lh = std::max(h >> level.shift, 1u);
  auto low_in = take(c, lw, lh, kIntermediate, label + " Low In");
  if (!low_in) return std::nullopt;
  std::optional<gpu::Texture> result;
  if (passthrough_blit(c, s, input, *low_in, label + " Downsample")) {
    if (auto view = low_in->create_view()) {
      auto low = apply_separable_gaussian_blur_at_size(c, s, *view, lw, lh, label + " Low",
                                                       level.radius);
      if (low) {
        auto output = take(c, w, h, kOutput, label + " Output");
        auto low_view = low->create_view();
        if (output && low_view && passthrough_blit(c, s, *low_view, *output, label + " Upsample"))
          result = std::move(output);
        else if (output)
          c.pool->return_texture(std::move(*output));
        c.pool->return_texture(std::move(*low));
      }
    }
  }
  c.pool->return_texture(std::move(*low_in));
  return result;
}

}  // namespace quorble::render
