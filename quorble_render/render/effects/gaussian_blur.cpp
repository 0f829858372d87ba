#include "render/effects/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

// The blur's uniform block, a wire format shared by the fragment and the
// compute passes; each source names its place with a BLUR_UNIFORMS line.
constexpr std::string_view kBlurUniforms = R"glsl(layout(set = 0, binding = 2) uniform BlurUniforms {
  float radius;
  float _pad0;
  vec2 direction;
  vec2 texture_size;
  vec2 _pad1;
} u;
)glsl";

// The kernel is renormalised over the taps that fall inside the texture, so
// edges do not darken; half a kernel reaches at most 63 texels.
//
// When the input has the target's size (every pass but a resampling one),
// the taps sit exactly on texel centres: they are fetched directly, each
// weight serves the two taps at the same distance, and pixels whose kernel
// lies wholly inside loop without bounds tests. On a software rasteriser a
// filtered sample and an exp() per tap cost many times the fetch (a paired
// bilinear fetch measured twice the cost of two direct ones), so weights
// follow a recurrence; the result is the same sum. A resampling pass keeps
// the filtered taps.
constexpr std::string_view kBlurFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
BLUR_UNIFORMS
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
    // exp(k i^2) by recurrence: the ratio between neighbouring weights
    // itself grows by exp(2k) per step.
    float k = -1.0 / (2.0 * sigma * sigma);
    float ratio = exp(k);
    float grow = ratio * ratio;
    float w = 1.0;
    if (before == half_taps && after == half_taps) {
      for (int i = 1; i <= half_taps; ++i) {
        w *= ratio;
        ratio *= grow;
        sum += (texelFetch(sampler2D(input_texture, input_sampler), p - axis * i, 0) +
                texelFetch(sampler2D(input_texture, input_sampler), p + axis * i, 0)) * w;
        total += 2.0 * w;
      }
    } else {
      for (int i = 1; i <= half_taps; ++i) {
        w *= ratio;
        ratio *= grow;
        if (i <= before) {
          sum += texelFetch(sampler2D(input_texture, input_sampler), p - axis * i, 0) * w;
          total += w;
        }
        if (i <= after) {
          sum += texelFetch(sampler2D(input_texture, input_sampler), p + axis * i, 0) * w;
          total += w;
        }
      }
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

// The same kernel as compute passes. Both passes blur along rows and write
// their result transposed: the horizontal pass reads the input texture and
// turns the image's columns into the rows of an 8-bit RGBA storage buffer,
// which the vertical pass reads and stores upright into the output texture.
// On a software rasteriser memory accesses cost far more than arithmetic,
// and the buffer's rows allow four texels per load: an invocation blurs a
// run of RUN texels of one row, loading each texel of its reach once
// (RUN + 2·half texels instead of RUN·(2·half + 1) fetches). The weights of
// the run's outputs slide along with the texel in hand, so each texel is
// weighed with registers, not an exp() or a table lookup. Taps outside the
// image add neither colour nor weight, which renormalises the edges exactly
// as the fragment passes do. The buffer's rows are padded to 64 texels.
// Measured on lavapipe, runs of 12 cost least: 4 and 8 load more often, 16
// spill more registers.
constexpr std::string_view kBlurCompute = R"glsl(#version 450
#extension GL_EXT_samplerless_texture_functions : require
#define RUN 12
layout(local_size_x = 8, local_size_y = 8) in;
BLUR_UNIFORMS
#ifdef VERTICAL
layout(set = 0, binding = 3) readonly buffer Source { uvec4 texels[]; } source;
layout(set = 0, binding = 4, rgba8) uniform writeonly image2D target_image;
#else
layout(set = 0, binding = 3) uniform texture2D source_texture;
layout(set = 0, binding = 4) writeonly buffer Target { uint texels[]; } target;
#endif

// Each invocation holds one row (the lanes of a vector hold neighbouring
// rows, so they store side by side) and the run's first texel.
int g_row;
int g_first;
int g_len;
int g_target_stride;

void store(int at, vec4 value) {
#ifdef VERTICAL
  imageStore(target_image, ivec2(g_row, at), value);
#else
  target.texels[at * g_target_stride + g_row] = packUnorm4x8(value);
#endif
}

// Four texels of the row from `base` (a multiple of four); near the ends
// of the row, texels outside it read as anything (they weigh 0).
#ifdef VERTICAL
#define LOAD_QUAD() \
  uvec4 quad = uvec4(0u); \
  if (!edge || (base >= 0 && base < g_len)) quad = source.texels[(row_start + base) >> 2];
#define TEXEL_AT(t) unpackUnorm4x8(quad[t])
#else
#define LOAD_QUAD()
#define TEXEL_AT(t) \
  texelFetch(source_texture, ivec2(edge ? clamp(base + t, 0, g_len - 1) : base + t, g_row), 0)
#endif

// The run's accumulators are named variables, not arrays, which lavapipe
// would keep in memory: EACH repeats a statement for outputs 0 to 11.
#define EACH(S) S(0) S(1) S(2) S(3) S(4) S(5) S(6) S(7) S(8) S(9) S(10) S(11)
#define DECLARE(o) vec4 sum##o = vec4(0.0); float total##o = 0.0; float weight##o = 0.0;
#define ADD(o) sum##o += texel * weight##o;
#define ADD_WEIGHED(o) sum##o += texel * weight##o; total##o += weight##o;
#define STORE_EDGE(o) if (g_first + o < g_len) store(g_first + o, sum##o / total##o);
#define STORE(o) store(g_first + o, sum##o / full);
// One texel of the loaded four: slide the weights, weigh it for the run.
#define TEXEL(t) { \
    int at = base + t; \
    weight11 = weight10; weight10 = weight9; weight9 = weight8; weight8 = weight7; \
    weight7 = weight6; weight6 = weight5; weight5 = weight4; weight4 = weight3; \
    weight3 = weight2; weight2 = weight1; weight1 = weight0; \
    int j = at - reach_first; \
    weight0 = j >= 0 && j <= 2 * half_taps ? next : 0.0; \
    if (j >= 0) { next *= ratio; ratio *= grow; } \
    full += weight0; \
    vec4 texel = TEXEL_AT(t); \
    if (edge) { \
      if (at >= 0 && at < g_len) { EACH(ADD_WEIGHED) } \
    } else { \
      EACH(ADD) \
    } \
  }

// Runs whose reach stays inside the row (nearly all) need no bounds checks
// and share one weight total; the others weigh each tap they find.
void blur_run(int row_start, int half_taps, float k, bool edge) {
  EACH(DECLARE)
  float full = 0.0;
  // exp(k d^2) for d = -half, -half + 1, ... by recurrence: the ratio
  // between neighbouring weights, exp(k (2d + 1)), grows by exp(2k) a step.
  float next = exp(k * float(half_taps * half_taps));
  float ratio = exp(k * float(1 - 2 * half_taps));
  float grow = exp(2.0 * k);
  int reach_first = g_first - half_taps;
  int reach_end = g_first + RUN + half_taps;
  // Loads start at a multiple of four: texels before the reach weigh 0.
  for (int base = reach_first & ~3; base < reach_end; base += 4) {
    LOAD_QUAD()
    TEXEL(0) TEXEL(1) TEXEL(2) TEXEL(3)
  }
  if (edge) {
    EACH(STORE_EDGE)
  } else {
    EACH(STORE)
  }
}

void main() {
  ivec2 size = ivec2(u.texture_size);
#ifdef VERTICAL
  int rows = size.x;
  g_len = size.y;
#else
  int rows = size.y;
  g_len = size.x;
#endif
  g_row = int(gl_GlobalInvocationID.x);
  g_first = int(gl_GlobalInvocationID.y) * RUN;
  if (g_row >= rows || g_first >= g_len) return;
  g_target_stride = (rows + 63) & ~63;
  int row_start = g_row * ((g_len + 63) & ~63);
  int half_taps = u.radius > 0.0 ? int(min(63.0, ceil(u.radius))) : 0;
  float sigma = u.radius / 2.0;
  float k = half_taps > 0 ? -1.0 / (2.0 * sigma * sigma) : 0.0;
  // Below a radius of about 0.16 every tap but the centre weighs less than
  // exp(-80), nothing at 8 bits, and the recurrence's first ratio would
  // overflow: the pass copies.
  if (k * float(1 - 2 * half_taps) > 80.0) half_taps = 0;
  if (g_first >= half_taps && g_first + RUN + half_taps <= g_len)
    blur_run(row_start, half_taps, k, false);
  else
    blur_run(row_start, half_taps, k, true);
}
)glsl";

constexpr std::string_view kPassthroughFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(sampler2D(input_texture, input_sampler), uv); }
)glsl";

// A blur source with `defines` after its version line and the shared
// uniform block in place of its BLUR_UNIFORMS line.
std::string blur_source(std::string_view source, std::string_view defines) {
  std::string text(source);
  constexpr std::string_view kMarker = "BLUR_UNIFORMS\n";
  const std::size_t marker = text.find(kMarker);
  text.replace(marker, kMarker.size(), kBlurUniforms);
  text.insert(text.find('\n') + 1, defines);
  return text;
}

constexpr gpu::TextureUsageFlags kIntermediate =
    gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
constexpr gpu::TextureUsageFlags kOutput = gpu::TextureUsage::CopySrc |
                                           gpu::TextureUsage::TextureBinding |
                                           gpu::TextureUsage::RenderAttachment;

std::optional<gpu::Texture> take(const EffectContext& c, std::uint32_t w, std::uint32_t h,
                                 gpu::TextureUsageFlags usage, const std::string& label,
                                 std::optional<gpu::TextureFormat> format = std::nullopt) {
  auto t = c.pool->get_texture(*c.device, std::max(w, 1u), std::max(h, 1u),
                               format.value_or(c.format), usage, 1, label);
  if (!t) return std::nullopt;
  return *t;
}

// One full-target pass drawing `group` through `pipeline` into `target`.
bool gaussian_blur_draw_pass(const EffectContext& c, const gpu::RenderPipeline& pipeline,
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
                  std::uint32_t h, const std::string& label, float radius,
                  std::optional<gpu::TextureFormat> format = std::nullopt) {
  auto temp = take(c, w, h, kIntermediate, label + " Temp", format);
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
    ok = hg && gaussian_blur_draw_pass(c, s.horizontal, *hg, *temp, label + " Horizontal");
    if (ok) {
      auto vg = group(*temp_view, label + " V BG");
      ok = vg && gaussian_blur_draw_pass(c, s.vertical, *vg, output, label + " Vertical");
    }
  }
  c.pool->return_texture(std::move(*temp));
  return ok;
}

// Whether pass pairs at width x height from `input` can run as compute
// passes: shaders built for the 8-bit RGBA working format (the outputs are
// stored to as such), a single-sampled input of the target's size (a
// resampling input needs the filtered taps) and a transposed image that
// fits one storage binding.
bool compute_fits(const EffectContext& c, const GaussianBlurShaders& s,
                  const gpu::TextureView& input, std::uint32_t w, std::uint32_t h) {
  if (!s.horizontal_compute || !s.vertical_compute || c.format != gpu::TextureFormat::Rgba8Unorm)
    return false;
  const gpu::Extent3d size = input.size();
  if (size.width != w || size.height != h || size.depth_or_array_layers != 1 ||
      input.sample_count() != 1 || !(input.texture().usage() & gpu::TextureUsage::TextureBinding))
    return false;
  const std::uint64_t bytes = (std::uint64_t{h} + 63) / 64 * 64 * w * 4;
  const gpu::Limits limits = c.device->limits();
  return bytes <= limits.max_storage_buffer_binding_size && bytes <= limits.max_buffer_size;
}

// One pass pair in compute form: the horizontal pass reads `input` and
// writes the transposed " Temp" buffer, the vertical pass stores from it
// into `output` (created with the storage usage).
bool compute_pass_hv(const EffectContext& c, const GaussianBlurShaders& s,
                     const gpu::TextureView& input, const gpu::Texture& output, std::uint32_t w,
                     std::uint32_t h, const std::string& label, float radius) {
  constexpr std::uint32_t kRun = 12, kGroup = 8;
  const std::uint64_t turned_bytes = (std::uint64_t{h} + 63) / 64 * 64 * w * 4;
  auto temp = c.pool->get_buffer_with_status(*c.device, turned_bytes, gpu::BufferUsage::Storage,
                                             label + " Temp");
  if (!temp) return false;
  const gpu::Buffer rows = temp->first;
  BlurUniforms u;
  u.radius = radius;
  u.texture_size[0] = float(w);
  u.texture_size[1] = float(h);
  auto uniforms = c.device->create_buffer_init({label + " Uniforms", std::as_bytes(std::span(&u, 1)),
                                                gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  auto output_view = output.create_view();
  const auto groups = [](std::uint32_t n, std::uint32_t per) { return (n + per - 1) / per; };
  const auto dispatch = [&](const gpu::ComputePipeline& pipeline, const gpu::BindGroup& group,
                            const std::string& name, std::uint32_t lines, std::uint32_t len) {
    auto pass = c.encoder->begin_compute_pass(name);
    if (!pass) return false;
    const bool ok = pass->set_pipeline(pipeline) && pass->set_bind_group(0, group) &&
                    pass->dispatch_workgroups(groups(lines, kGroup), groups(groups(len, kRun), kGroup), 1);
    pass->end();
    return ok;
  };
  bool ok = uniforms && output_view;
  if (ok) {
    const gpu::BindGroupEntry uniform_entry{.binding = 2, .buffer = gpu::BufferBinding{*uniforms, 0, 0}};
    const gpu::BufferBinding rows_binding{rows, 0, turned_bytes};
    auto hg = c.device->create_bind_group(
        {label + " H BG",
         s.horizontal_compute_layout,
         {uniform_entry, {.binding = 3, .texture_view = input},
          {.binding = 4, .buffer = rows_binding}}});
    auto vg = c.device->create_bind_group(
        {label + " V BG",
         s.vertical_compute_layout,
         {uniform_entry, {.binding = 3, .buffer = rows_binding},
          {.binding = 4, .texture_view = *output_view}}});
    ok = hg && vg && dispatch(s.horizontal_compute, *hg, label + " Horizontal", h, w) &&
         dispatch(s.vertical_compute, *vg, label + " Vertical", w, h);
  }
  c.pool->return_buffer(rows);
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
  return group && gaussian_blur_draw_pass(c, s.passthrough, *group, target, label);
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
  auto h = pipeline(blur_source(kBlurFragment, "#define AXIS vec2(1.0, 0.0)\n"), "Horizontal");
  if (!h) return tl::make_unexpected(h.error());
  auto v = pipeline(blur_source(kBlurFragment, "#define AXIS vec2(0.0, 1.0)\n"), "Vertical");
  if (!v) return tl::make_unexpected(v.error());
  auto p = pipeline(std::string(kPassthroughFragment), "Passthrough");
  if (!p) return tl::make_unexpected(p.error());
  horizontal = *h;
  vertical = *v;
  passthrough = *p;
  layout = *made_layout;
  horizontal_compute = {};
  vertical_compute = {};
  horizontal_compute_layout = {};
  vertical_compute_layout = {};
  if (format != gpu::TextureFormat::Rgba8Unorm) return {};

  const gpu::BindGroupLayoutEntry uniforms{.binding = 2,
                                           .visibility = gpu::ShaderStage::Compute,
                                           .buffer = gpu::BufferBindingLayout{}};
  // Horizontal: the input texture into the transposed rows; vertical: the
  // rows into the stored target.
  const gpu::BindGroupLayoutEntry h_source{
      .binding = 3,
      .visibility = gpu::ShaderStage::Compute,
      .texture = gpu::TextureBindingLayout{gpu::TextureSampleType::UnfilterableFloat}};
  const gpu::BindGroupLayoutEntry h_target{
      .binding = 4,
      .visibility = gpu::ShaderStage::Compute,
      .buffer = gpu::BufferBindingLayout{gpu::BufferBindingType::Storage}};
  const gpu::BindGroupLayoutEntry v_source{
      .binding = 3,
      .visibility = gpu::ShaderStage::Compute,
      .buffer = gpu::BufferBindingLayout{gpu::BufferBindingType::ReadOnlyStorage}};
  const gpu::BindGroupLayoutEntry v_target{
      .binding = 4,
      .visibility = gpu::ShaderStage::Compute,
      .storage_texture = gpu::StorageTextureBindingLayout{format}};
  auto h_layout = device.create_bind_group_layout(
      {label + " Horizontal Compute BindGroupLayout", {uniforms, h_source, h_target}});
  if (!h_layout) return tl::make_unexpected(h_layout.error());
  auto v_layout = device.create_bind_group_layout(
      {label + " Vertical Compute BindGroupLayout", {uniforms, v_source, v_target}});
  // A device that cannot store the format keeps the fragment passes.
  if (!v_layout && v_layout.error().kind == gpu::ErrorKind::Unsupported) return {};
  if (!v_layout) return tl::make_unexpected(v_layout.error());
  const auto compute = [&](std::string_view defines, const gpu::BindGroupLayout& group_layout,
                           const std::string& name) -> gpu::Result<gpu::ComputePipeline> {
    auto pipeline_layout = device.create_pipeline_layout({label + " " + name + " PipelineLayout", {group_layout}});
    if (!pipeline_layout) return tl::make_unexpected(pipeline_layout.error());
    auto module = device.create_shader_module(
        {label + " Shader", gpu::ShaderStageKind::Compute, blur_source(kBlurCompute, defines)});
    if (!module) return tl::make_unexpected(module.error());
    return device.create_compute_pipeline({label + " " + name + " Pipeline", *pipeline_layout, *module});
  };
  auto hc = compute("", *h_layout, "Horizontal Compute");
  if (!hc) return tl::make_unexpected(hc.error());
  auto vc = compute("#define VERTICAL 1\n", *v_layout, "Vertical Compute");
  if (!vc) return tl::make_unexpected(vc.error());
  horizontal_compute = *hc;
  vertical_compute = *vc;
  horizontal_compute_layout = *h_layout;
  vertical_compute_layout = *v_layout;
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
  // Compute pairs store into their targets; every target they write has the
  // input's size and format, so a chain stays in compute form throughout.
  const bool compute = compute_fits(c, s, input, width, height);
  const gpu::TextureUsageFlags stored = compute ? gpu::TextureUsage::StorageBinding : 0;
  const auto pass_pair = [&](const gpu::TextureView& from, const gpu::Texture& to,
                             const std::string& name, float r) {
    return compute ? compute_pass_hv(c, s, from, to, width, height, name, r)
                   : blur_pass_hv(c, s, from, to, width, height, name, r);
  };
  auto output = take(c, width, height, kOutput | stored, label + " Output");
  if (!output) return std::nullopt;
  bool ok = true;
  if (passes.size() == 1) {
    ok = pass_pair(input, *output, label, passes[0]);
  } else {
    auto ping = take(c, width, height, kIntermediate | stored, label + " Ping");
    auto pong = take(c, width, height, kIntermediate | stored, label + " Pong");
    ok = ping && pong;
    std::optional<gpu::TextureView> current = input;
    for (std::size_t i = 0; ok && i < passes.size(); ++i) {
      const bool last = i + 1 == passes.size();
      const gpu::Texture& target = last ? *output : (i % 2 == 0 ? *ping : *pong);
      ok = pass_pair(*current, target, label + " Pass " + std::to_string(i), passes[i]);
      if (ok && !last) {
        auto view = target.create_view();
        ok = view.has_value();
        if (ok) current = *view;
      }
    }
    if (ping) c.pool->return_texture(std::move(*ping));
    if (pong) c.pool->return_texture(std::move(*pong));
  }
  if (!ok) {
    c.pool->return_texture(std::move(*output));
    return std::nullopt;
  }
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

std::optional<gpu::Texture> apply_separable_gaussian_blur_with_format(
    const EffectContext& c, const GaussianBlurShaders& s, const gpu::TextureView& input,
    gpu::TextureFormat format, const std::string& label, float radius) {
  if (!c.device || !c.encoder || !c.pool || !s.ready()) return std::nullopt;
  const std::uint32_t w = std::max(c.output_width, 1u), h = std::max(c.output_height, 1u);
  auto output = take(c, w, h, kOutput, label + " Output", format);
  if (!output) return std::nullopt;
  if (!blur_pass_hv(c, s, input, *output, w, h, label, radius, format)) {
    c.pool->return_texture(std::move(*output));
    return std::nullopt;
  }
  return output;
}

}  // namespace quorble::render
