#include "render/shaders/shader_library.h"

#include <array>
#include <string>
#include <utility>

namespace quorble::render::shaders {

namespace {

// ---------------------------------------------------------------------------
// The common prelude. Functions that take derivatives exist in fragment
// modules only: GLSL refuses fwidth/dFdx in a vertex stage.
constexpr std::string_view kPrelude = R"glsl(// Common prelude shared by the composite passes and the effect shaders.
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
#ifndef QUORBLE_OWN_BINDING_2
layout(set = 0, binding = 2) uniform CompositeUniforms {
  float opacity;
  uint _pad1;
  uint _pad2;
  uint _pad3;
} composite_uniforms;
#endif

vec3 unpremultiply_rgb(vec4 color) {
  return color.rgb / max(color.a, 0.00001);
}

vec4 premultiply_rgb(vec3 rgb, float alpha) {
  float s = max(alpha, 0.0);
  return vec4(rgb * s, s);
}

// Seeds of the alpha distance field: a texel coordinate plus one in two
// 16-bit halves, so that all-zero means "no seed".
vec4 alpha_distance_encode_coord(uvec2 coord) {
  uint x = coord.x + 1u;
  uint y = coord.y + 1u;
  return vec4(float(x >> 8u), float(x & 255u), float(y >> 8u), float(y & 255u)) / 255.0;
}

ivec2 alpha_distance_decode_coord(vec4 value) {
  uvec4 p = uvec4(round(value * 255.0));
  uint x = (p.r << 8u) | p.g;
  uint y = (p.b << 8u) | p.a;
  if (x == 0u || y == 0u) {
    return ivec2(-1, -1);
  }
  return ivec2(int(x) - 1, int(y) - 1);
}

float gaussian_weight(float distance, float sigma) {
  return exp(-(distance * distance) / (2.0 * sigma * sigma));
}

vec3 rgb_to_hsl(vec3 c) {
  float mx = max(max(c.r, c.g), c.b);
  float mn = min(min(c.r, c.g), c.b);
  float delta = mx - mn;
  float h = 0.0;
  if (delta > 0.0001) {
    if (mx == c.r) {
      float t = (c.g - c.b) / delta;
      if (c.g < c.b) {
        t = t + 6.0;
      }
      h = (t - floor(t / 6.0) * 6.0) / 6.0;
    } else if (mx == c.g) {
      h = ((c.b - c.r) / delta + 2.0) / 6.0;
    } else {
      h = ((c.r - c.g) / delta + 4.0) / 6.0;
    }
  }
  float l = (mx + mn) / 2.0;
  float s = 0.0;
  if (delta > 0.0001) {
    s = delta / (1.0 - abs(2.0 * l - 1.0));
  }
  return vec3(h, s, l);
}

vec3 hsl_to_rgb(vec3 hsl) {
  float h = hsl.x;
  float s = hsl.y;
  float l = hsl.z;
  float c = (1.0 - abs(2.0 * l - 1.0)) * s;
  float h6 = h * 6.0;
  float x = c * (1.0 - abs((h6 - floor(h6 / 2.0) * 2.0) - 1.0));
  float m = l - c / 2.0;
  vec3 base;
  if (h < 1.0 / 6.0) {
    base = vec3(c, x, 0.0);
  } else if (h < 2.0 / 6.0) {
    base = vec3(x, c, 0.0);
  } else if (h < 3.0 / 6.0) {
    base = vec3(0.0, c, x);
  } else if (h < 4.0 / 6.0) {
    base = vec3(0.0, x, c);
  } else if (h < 5.0 / 6.0) {
    base = vec3(x, 0.0, c);
  } else {
    base = vec3(c, 0.0, x);
  }
  return base + vec3(m);
}

float hash2(vec2 p) {
  vec3 q = fract(p.xyx * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash2(i), hash2(i + vec2(1.0, 0.0)), u.x),
             mix(hash2(i + vec2(0.0, 1.0)), hash2(i + vec2(1.0, 1.0)), u.x), u.y);
}

vec2 hash2_grad(vec2 p) {
  vec3 q = fract(p.xyx * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yzx + 33.33);
  return -1.0 + 2.0 * fract((q.xx + q.yz) * q.zy);
}

float gradient_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = dot(hash2_grad(i), f);
  float b = dot(hash2_grad(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
  float c = dot(hash2_grad(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
  float d = dot(hash2_grad(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

)glsl";

// Entry points of the "Common Shader" source.
constexpr std::string_view kCommonEntries = R"glsl(
#ifdef ENTRY_fullscreen_vs
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 unused_uv;
layout(location = 2) in float unused_opacity;
layout(location = 3) in uint unused_edge;
layout(location = 0) out vec2 v_uv;
void main() {
  gl_Position = vec4(position.xy, 0.5, 1.0);
  v_uv = vec2((position.x + 1.0) * 0.5, 1.0 - (position.y + 1.0) * 0.5);
}
#endif

#ifdef ENTRY_composite_vs
layout(location = 0) in vec4 clip_position;
layout(location = 1) in vec2 uv;
layout(location = 2) in float opacity;
layout(location = 3) in uint edge_aa_enabled;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out float v_opacity;
layout(location = 2) flat out uint v_edge_aa_enabled;
void main() {
  gl_Position = clip_position;
  v_uv = uv;
  v_opacity = opacity;
  v_edge_aa_enabled = edge_aa_enabled;
}
#endif

#if defined(ENTRY_composite_fs) || defined(ENTRY_premultiplied_composite_fs) || defined(ENTRY_additive_accumulate_fs)
layout(location = 0) in vec2 v_uv;
layout(location = 1) in float v_opacity;
layout(location = 2) flat in uint v_edge_aa_enabled;
layout(location = 0) out vec4 out_color;
void main() {
  bool aa = v_edge_aa_enabled != 0u;
  out_color = sample_composite_texture(v_uv, aa) * (v_opacity * composite_edge_coverage(v_uv, aa));
}
#endif

#ifdef ENTRY_passthrough_fs
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = texture(sampler2D(input_texture, input_sampler), v_uv);
}
#endif
)glsl";

// ---------------------------------------------------------------------------
// The canonical blend functions. WGSL's float `%` keeps the dividend's sign,
// which `x - y * trunc(x / y)` reproduces; GLSL's mod() would not.
constexpr std::string_view kBlendFunctions =
    R"glsl(// Canonical straight-RGB blend functions shared by layer composition and effects.
float blend_luminance(vec3 c) {
  return dot(c, vec3(0.3, 0.59, 0.11));
}

float blend_saturation(vec3 c) {
  return max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b);
}

vec3 blend_clip_color(vec3 c) {
  float l = blend_luminance(c);
  float n = min(min(c.r, c.g), c.b);
  float x = max(max(c.r, c.g), c.b);
  vec3 result = c;
  if (n < 0.0) {
    result = l + (result - l) * l / max(l - n, 0.00001);
  }
  if (x > 1.0) {
    result = l + (result - l) * (1.0 - l) / max(x - l, 0.00001);
  }
  return clamp(result, vec3(0.0), vec3(1.0));
}

vec3 blend_set_luminance(vec3 c, float luminance) {
  return blend_clip_color(c + vec3(luminance - blend_luminance(c)));
}

float blend_rem(float x, float y) {
  return x - y * trunc(x / y);
}

vec3 blend_rgb_to_hsl(vec3 c) {
  float mx = max(max(c.r, c.g), c.b);
  float mn = min(min(c.r, c.g), c.b);
  float delta = mx - mn;
  float lightness = (mx + mn) * 0.5;
  float hue = 0.0;
  float saturation = 0.0;
  if (delta > 0.00001) {
    saturation = delta / max(1.0 - abs(2.0 * lightness - 1.0), 0.00001);
    if (mx == c.r) {
      hue = blend_rem((c.g - c.b) / delta, 6.0);
    } else if (mx == c.g) {
      hue = (c.b - c.r) / delta + 2.0;
    } else {
      hue = (c.r - c.g) / delta + 4.0;
    }
    hue = blend_rem(hue / 6.0 + 1.0, 1.0);
  }
  return vec3(hue, saturation, lightness);
}

float blend_hue_to_rgb(float p, float q, float hue) {
  float h = blend_rem(hue + 1.0, 1.0);
  if (h < 1.0 / 6.0) {
    return p + (q - p) * 6.0 * h;
  }
  if (h < 0.5) {
    return q;
  }
  if (h < 2.0 / 3.0) {
    return p + (q - p) * (2.0 / 3.0 - h) * 6.0;
  }
  return p;
}

vec3 blend_hsl_to_rgb(vec3 hsl) {
  float h = hsl.x;
  float s = hsl.y;
  float l = hsl.z;
  if (s <= 0.00001) {
    return vec3(l);
  }
  float q = l >= 0.5 ? l + s - l * s : l * (1.0 + s);
  float p = 2.0 * l - q;
  return vec3(blend_hue_to_rgb(p, q, h + 1.0 / 3.0), blend_hue_to_rgb(p, q, h),
              blend_hue_to_rgb(p, q, h - 1.0 / 3.0));
}

float blend_soft_light_channel(float f, float b) {
  if (f >= 0.5) {
    float d = b >= 0.25 ? sqrt(max(b, 0.0)) : ((16.0 * b - 12.0) * b + 4.0) * b;
    return b + (2.0 * f - 1.0) * (d - b);
  }
  return b - (1.0 - 2.0 * f) * b * (1.0 - b);
}

vec3 apply_blend_mode(vec3 f, vec3 b, uint mode) {
  switch (mode) {
    case 0u:
      return f;
    case 1u:
      return min(f + b, vec3(1.0));
    case 2u:
      return f * b;
    case 3u:
      return 1.0 - (1.0 - f) * (1.0 - b);
    case 4u:
      return mix(2.0 * f * b, 1.0 - 2.0 * (1.0 - f) * (1.0 - b), step(vec3(0.5), b));
    case 5u:
      return vec3(blend_soft_light_channel(f.r, b.r), blend_soft_light_channel(f.g, b.g),
                  blend_soft_light_channel(f.b, b.b));
    case 6u:
      return mix(2.0 * f * b, 1.0 - 2.0 * (1.0 - f) * (1.0 - b), step(vec3(0.5), f));
    case 7u:
      return abs(f - b);
    case 8u:
      return f + b - 2.0 * f * b;
    case 9u:
      return min(b / max(1.0 - f, vec3(0.00001)), vec3(1.0));
    case 10u:
      return max(1.0 - (1.0 - b) / max(f, vec3(0.00001)), vec3(0.0));
    case 11u:
      return min(f, b);
    case 12u:
      return max(f, b);
    case 13u:
      return max(b - f, vec3(0.0));
    case 14u: {
      vec3 hf = blend_rgb_to_hsl(f);
      vec3 hb = blend_rgb_to_hsl(b);
      return blend_hsl_to_rgb(vec3(hf.x, hb.y, hb.z));
    }
    case 15u: {
      vec3 hf = blend_rgb_to_hsl(f);
      vec3 hb = blend_rgb_to_hsl(b);
      return blend_hsl_to_rgb(vec3(hb.x, hf.y, hb.z));
    }
    case 16u:
      return blend_set_luminance(f, blend_luminance(b));
    case 17u:
      return blend_set_luminance(b, blend_luminance(f));
    default:
      return f;
  }
}

vec4 blend_effect_within_source(vec4 src, vec4 eff, float opacity, uint mode) {
  if (src.a <= 0.0) {
    return src;
  }
  vec3 s = src.rgb / src.a;
  vec3 k = apply_blend_mode(eff.rgb, s, mode);
  float amount = clamp(opacity, 0.0, 1.0) * clamp(eff.a, 0.0, 1.0);
  return vec4(mix(s, k, amount) * src.a, src.a);
}

vec4 blend_generated_over_source(vec4 src, vec4 gen, float opacity, uint mode) {
  vec3 s = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
  vec3 k = apply_blend_mode(gen.rgb, s, mode);
  float g = clamp(gen.a * opacity, 0.0, 1.0);
  float alpha = g + src.a * (1.0 - g);
  vec3 rgb = src.rgb * (1.0 - g) + g * ((1.0 - src.a) * gen.rgb + src.a * k);
  return vec4(rgb, alpha);
}
)glsl";

// Edge coverage and anti-aliased sampling over `layer_texture`, the same
// arithmetic as the prelude's composite helpers.
// Edge coverage and anti-aliased sampling over one texture. The composite
// entry points use them over `input_texture`; the blend and mask shaders
// carry the same arithmetic over `layer_texture`.
constexpr std::string_view kSamplingTemplate = R"glsl(
#if defined(QUORBLE_FRAGMENT) && !defined(QUORBLE_EDGE_AA)
// Modules built for single-sampled targets, whose vertices never ask for
// edge anti-aliasing: merely naming a derivative makes a software
// rasteriser several times slower, so these modules name none.
float $COVERAGE(vec2 uv, bool enabled) {
  return 1.0;
}

vec4 $SAMPLE(vec2 uv, bool enabled) {
  return textureLod(sampler2D($TEXTURE, $SAMPLER), uv, 0.0);
}
#endif

#if defined(QUORBLE_FRAGMENT) && defined(QUORBLE_EDGE_AA)
// Coverage of a texel-space edge one derivative wide, centred on the 0..1
// boundary, so multisampled composites get soft quad edges.
float $COVERAGE(vec2 uv, bool enabled) {
  if (!enabled) {
    return 1.0;
  }
  vec2 w = max(fwidth(uv), vec2(1e-6));
  vec2 h = w * 0.5;
  float cx = smoothstep(-h.x, h.x, uv.x) * (1.0 - smoothstep(1.0 - h.x, 1.0 + h.x, uv.x));
  float cy = smoothstep(-h.y, h.y, uv.y) * (1.0 - smoothstep(1.0 - h.y, 1.0 + h.y, uv.y));
  return cx * cy;
}

// Where one screen pixel covers several texels, nine taps across the
// footprint stand in for the missing mip chain.
vec4 $SAMPLE(vec2 uv, bool enabled) {
  vec4 centre = textureLod(sampler2D($TEXTURE, $SAMPLER), uv, 0.0);
  if (!enabled) {
    return centre;
  }
  vec2 dx = dFdx(uv);
  vec2 dy = dFdy(uv);
  vec2 size = vec2(textureSize(sampler2D($TEXTURE, $SAMPLER), 0));
  float footprint = max(length(dx * size), length(dy * size));
  if (footprint <= 1.0) {
    return centre;
  }
  vec4 sum = vec4(0.0);
  for (int i = -1; i <= 1; i++) {
    for (int j = -1; j <= 1; j++) {
      sum += textureLod(sampler2D($TEXTURE, $SAMPLER),
                        uv + float(i) * 0.375 * dx + float(j) * 0.375 * dy, 0.0);
    }
  }
  return sum / 9.0;
}
#endif
)glsl";

std::string sampling_helpers(std::string_view coverage, std::string_view sample,
                             std::string_view texture, std::string_view sampler) {
  std::string out(kSamplingTemplate);
  const std::pair<std::string_view, std::string_view> names[] = {
      // $SAMPLER before $SAMPLE, its prefix.
      {"$COVERAGE", coverage}, {"$SAMPLER", sampler}, {"$SAMPLE", sample}, {"$TEXTURE", texture}};
  for (const auto& [token, name] : names)
    for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + name.size()))
      out.replace(at, token.size(), name);
  return out;
}

const std::string& prelude_text() {
  static const std::string text =
      std::string(kPrelude) +
      sampling_helpers("composite_edge_coverage", "sample_composite_texture", "input_texture", "input_sampler");
  return text;
}

const std::string& layer_sampling_text() {
  static const std::string text =
      sampling_helpers("layer_edge_coverage", "sample_layer_texture", "layer_texture", "layer_sampler");
  return text;
}

constexpr std::string_view kLayerSampling = R"glsl(
#ifdef QUORBLE_FRAGMENT
// Premultiplied result of blending straight foreground F over a
// premultiplied background by `mode`, with effective alpha e.
vec4 composite_blended(vec4 bg, vec3 f, float e, uint mode) {
  vec3 b = bg.a > 0.0 ? bg.rgb / bg.a : vec3(0.0);
  vec3 k = apply_blend_mode(f, b, mode);
  float alpha = e + bg.a * (1.0 - e);
  vec3 rgb = bg.rgb * (1.0 - e) + e * ((1.0 - bg.a) * f + bg.a * k);
  return vec4(rgb, alpha);
}

// The layer pixel laid over the background copy with `strength` (opacity,
// times the matte for the mask shader); a transparent layer pixel leaves
// the background bit for bit.
vec4 composite_layer_over_background(vec2 layer_uv, vec2 screen_uv, bool aa, float strength,
                                     uint mode) {
  vec4 fg = sample_layer_texture(layer_uv, aa) * layer_edge_coverage(layer_uv, aa);
  // The background copy is the target's size: the pixel under the fragment
  // is read as is, with no filtering (and no derivatives, which a software
  // rasteriser pays dearly for).
  vec4 bg = texelFetch(sampler2D(bg_texture, layer_sampler), ivec2(gl_FragCoord.xy), 0);
  if (fg.a <= 0.0) {
    return bg;
  }
  return composite_blended(bg, fg.rgb / fg.a, fg.a * strength, mode);
}
#endif

#if defined(ENTRY_blend_vs) || defined(ENTRY_mask_vs)
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in float unused_opacity;
layout(location = 3) in uint unused_edge;
layout(location = 0) out vec2 layer_uv;
layout(location = 1) out vec2 screen_uv;
void main() {
  gl_Position = vec4(position.xy, 0.0, 1.0);
  layer_uv = uv;
  screen_uv = vec2((position.x + 1.0) * 0.5, (1.0 - position.y) * 0.5);
}
#endif
)glsl";

// Bindings 0 to 2 of the blend and mask shaders.
constexpr std::string_view kLayerAndBackground = R"glsl(
layout(set = 0, binding = 0) uniform texture2D layer_texture;
layout(set = 0, binding = 1) uniform sampler layer_sampler;
layout(set = 0, binding = 2) uniform texture2D bg_texture;
)glsl";

constexpr std::string_view kBlendModePart = R"glsl(
layout(set = 0, binding = 3) uniform BlendUniforms {
  uint blend_mode;
  float opacity;
  uint edge_aa_enabled;
  uint _pad2;
} blend;
)glsl";

constexpr std::string_view kBlendModeEntries = R"glsl(
#ifdef ENTRY_blend_fs
layout(location = 0) in vec2 layer_uv;
layout(location = 1) in vec2 screen_uv;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = composite_layer_over_background(layer_uv, screen_uv, blend.edge_aa_enabled != 0u,
                                              blend.opacity, blend.blend_mode);
}
#endif
)glsl";

constexpr std::string_view kMaskPart = R"glsl(
layout(set = 0, binding = 3) uniform texture2D mask_texture;
layout(set = 0, binding = 4) uniform MaskBlendUniforms {
  uint blend_mode;
  float opacity;
  uint mask_mode;
  uint edge_aa_enabled;
} params;

float compute_mask_value(vec4 mask, uint mode) {
  vec3 rgb = mask.a > 0.0 ? mask.rgb / mask.a : vec3(0.0);
  float lum = 0.2126 * rgb.r + 0.7152 * rgb.g + 0.0722 * rgb.b;
  switch (mode) {
    case 0u:
      return mask.a;
    case 1u:
      return lum * mask.a;
    case 2u:
      return 1.0 - mask.a;
    case 3u:
      return 1.0 - lum * mask.a;
    default:
      return mask.a;
  }
}
)glsl";

constexpr std::string_view kMaskEntries = R"glsl(
#ifdef ENTRY_mask_fs
layout(location = 0) in vec2 layer_uv;
layout(location = 1) in vec2 screen_uv;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 mask = texture(sampler2D(mask_texture, layer_sampler), screen_uv);
  float m = compute_mask_value(mask, params.mask_mode);
  out_color = composite_layer_over_background(layer_uv, screen_uv, params.edge_aa_enabled != 0u,
                                              params.opacity * m, params.blend_mode);
}
#endif
)glsl";

// ---------------------------------------------------------------------------
// The layer raster shader: tessellated fills and strokes with packed solid or
// gradient paints, and textured quads for media.
constexpr std::string_view kLayerRaster = R"glsl(// Layer raster shader.
#ifdef QUORBLE_VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(location = 2) in vec4 model_matrix_0;
layout(location = 3) in vec4 model_matrix_1;
layout(location = 4) in vec4 model_matrix_3;
layout(location = 5) in vec4 gradient_points;
layout(location = 6) in uvec4 packed_0;
layout(location = 7) in uvec4 packed_1;
layout(location = 8) in uvec4 packed_2;
layout(location = 9) in uvec4 packed_3;
layout(location = 10) in uvec4 packed_4;
layout(location = 11) in uvec4 packed_5;
layout(location = 12) in uvec4 packed_6;
layout(location = 13) in uvec4 packed_7;
layout(location = 14) in uvec4 packed_8;
layout(location = 15) in uvec4 packed_9;

vec4 project(vec3 p) {
  mat4 model = mat4(model_matrix_0, model_matrix_1, vec4(0.0, 0.0, 1.0, 0.0), model_matrix_3);
  vec4 q = model * vec4(p, 1.0);
  return vec4(q.x, q.y, 0.5, q.w);
}
#endif

#ifdef ENTRY_vs_main
layout(location = 0) out vec2 v_local;
layout(location = 1) out vec4 v_gradient_points;
layout(location = 2) flat out uvec4 v_packed[10];
void main() {
  gl_Position = project(position);
  // Positions already projected to clip space keep their local pixel
  // coordinates in tex_coords.
  v_local = (packed_1.w >> 16u) != 0u ? tex_coords : position.xy;
  v_gradient_points = gradient_points;
  v_packed[0] = packed_0;
  v_packed[1] = packed_1;
  v_packed[2] = packed_2;
  v_packed[3] = packed_3;
  v_packed[4] = packed_4;
  v_packed[5] = packed_5;
  v_packed[6] = packed_6;
  v_packed[7] = packed_7;
  v_packed[8] = packed_8;
  v_packed[9] = packed_9;
}
#endif

#ifdef ENTRY_fs_main
layout(location = 0) in vec2 v_local;
layout(location = 1) in vec4 v_gradient_points;
layout(location = 2) flat in uvec4 v_packed[10];
layout(location = 0) out vec4 out_color;

uvec4 words[10];

uint word(uint k) {
  return words[k >> 2u][k & 3u];
}

vec4 stop_color(uint i) {
  uint c = word(2u * i);
  return vec4(float(c & 255u), float((c >> 8u) & 255u), float((c >> 16u) & 255u),
              float(c >> 24u)) / 255.0;
}

float stop_position(uint i) {
  return float(word(2u * i + 1u) & 65535u) / 65535.0;
}

void main() {
  for (int i = 0; i < 10; i++) {
    words[i] = v_packed[i];
  }
  float opacity = float(word(1u) >> 16u) / 65535.0;
  uint info = word(3u) >> 16u;
  uint kind = info & 3u;
  uint count = max((info >> 2u) & 31u, 1u);
  float smoothness = float(word(5u) >> 16u) / 65535.0;
  vec4 color;
  if (kind == 0u) {
    color = stop_color(0u);
  } else {
    vec2 s = v_gradient_points.xy;
    vec2 e = v_gradient_points.zw;
    vec2 p = v_local;
    float t = 0.0;
    if (kind == 1u) {
      vec2 d = e - s;
      float len2 = dot(d, d);
      if (len2 > 1e-6) {
        t = clamp(dot(p - s, d) / len2, 0.0, 1.0);
      }
    } else {
      float len = length(e - s);
      if (len > 1e-6) {
        t = clamp(length(p - s) / len, 0.0, 1.0);
      }
    }
    color = stop_color(count - 1u);
    for (uint i = 0u; i < 19u && i + 1u < count; i++) {
      float a = stop_position(i);
      float b = stop_position(i + 1u);
      float span = max(b - a, 1e-6);
      float middle = (a + b) / 2.0;
      float half_width = span * smoothness * 0.5;
      if (t < middle - half_width) {
        color = stop_color(i);
        break;
      }
      if (t <= middle + half_width) {
        float amount = half_width > 1e-6 ? (t - (middle - half_width)) / (2.0 * half_width) : 1.0;
        color = mix(stop_color(i), stop_color(i + 1u), clamp(amount, 0.0, 1.0));
        break;
      }
    }
  }
  float alpha = color.a * opacity;
  if (alpha <= 0.001) {
    discard;
  }
  out_color = vec4(color.rgb * alpha, alpha);
}
#endif

#ifdef ENTRY_image_vs
layout(location = 0) out vec2 v_tex_coords;
layout(location = 1) out float v_opacity;
void main() {
  gl_Position = project(position);
  v_tex_coords = tex_coords;
  v_opacity = float(packed_0.y >> 16u) / 65535.0;
}
#endif

#ifdef ENTRY_image_fs
layout(set = 0, binding = 0) uniform texture2D t_diffuse;
layout(set = 0, binding = 1) uniform sampler s_diffuse;
layout(location = 0) in vec2 v_tex_coords;
layout(location = 1) in float v_opacity;
layout(location = 0) out vec4 out_color;
void main() {
  // Media textures hold straight alpha; this is their one premultiplication.
  vec4 c = texture(sampler2D(t_diffuse, s_diffuse), v_tex_coords);
  float alpha = c.a * v_opacity;
  if (alpha <= 0.001) {
    discard;
  }
  out_color = vec4(c.rgb * alpha, alpha);
}
#endif
)glsl";

constexpr std::string_view kAdjustmentBlend = R"glsl(// Adjustment composite.
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(set = 0, binding = 2) uniform AdjustmentBlendUniforms {
  float opacity;
  uint region_mode;
  vec2 logical_size;
  mat3x4 inverse_plane;
  mat3x4 mask_inverse;
  vec4 mask_bounds;
  uint mask_mode;
  uint preserve_original;
  uvec2 _padding;
} params;
layout(set = 0, binding = 3) uniform texture2D original_texture;
layout(set = 0, binding = 4) uniform texture2D mask_texture;

#ifdef ENTRY_vs_main
layout(location = 0) in vec4 clip_position;
layout(location = 1) in vec2 unused_uv;
layout(location = 2) in float unused_opacity;
layout(location = 3) in uint unused_edge;
layout(location = 0) out vec2 v_uv;
void main() {
  gl_Position = clip_position;
  v_uv = vec2((clip_position.x + 1.0) * 0.5, 1.0 - (clip_position.y + 1.0) * 0.5);
}
#endif

#ifdef ENTRY_fs_main
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 color = texture(sampler2D(input_texture, input_sampler), v_uv) * params.opacity;
  vec4 original = texture(sampler2D(original_texture, input_sampler), v_uv);
  float coverage = 1.0;
  if (params.region_mode != 0u) {
    vec3 q = vec3((v_uv - 0.5) * params.logical_size * vec2(1.0, -1.0), 1.0);
    vec3 l = (params.inverse_plane * q).xyz;
    coverage = 0.0;
    if (abs(l.z) > 1e-8) {
      vec2 p = abs(l.xy / l.z);
      vec2 half_size = params.logical_size * 0.5;
      if (p.x <= half_size.x && p.y <= half_size.y) {
        coverage = 1.0;
      }
    }
  }
  if (params.mask_mode != 0u) {
    vec3 n = vec3(v_uv * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 1.0);
    vec3 l = (params.mask_inverse * n).xyz;
    vec2 extent = params.mask_bounds.zw - params.mask_bounds.xy;
    vec4 mask = vec4(0.0);
    if (abs(l.z) > 1e-8 && extent.x > 0.0 && extent.y > 0.0) {
      vec2 u = (l.xy / l.z - params.mask_bounds.xy) / extent;
      vec2 mask_uv = vec2(u.x, 1.0 - u.y);
      if (all(greaterThanEqual(mask_uv, vec2(0.0))) && all(lessThanEqual(mask_uv, vec2(1.0)))) {
        mask = textureLod(sampler2D(mask_texture, input_sampler), mask_uv, 0.0);
      }
    }
    float value = mask.a;
    if (params.mask_mode == 2u || params.mask_mode == 4u) {
      value = dot(mask.rgb, vec3(0.2126, 0.7152, 0.0722));
    }
    if (params.mask_mode == 3u || params.mask_mode == 4u) {
      value = 1.0 - value;
    }
    coverage *= clamp(value, 0.0, 1.0);
  }
  if (params.preserve_original != 0u) {
    out_color = mix(original, color, coverage);
  } else {
    out_color = color * coverage;
  }
}
#endif
)glsl";

constexpr std::string_view kBc1Blit = R"glsl(// BC1 blit.
layout(set = 0, binding = 0) uniform texture2D t_bc1;
layout(set = 0, binding = 1) uniform sampler s_bc1;

#ifdef ENTRY_fs_main
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = texture(sampler2D(t_bc1, s_bc1), v_uv);
}
#endif
)glsl";

// One triangle over the whole target from the vertex index alone, with
// texture coordinates (0, 0) at the top left.
constexpr std::string_view kFullscreenTriangle = R"glsl(
layout(location = 0) out vec2 v_uv;
void main() {
  float x = float((gl_VertexIndex & 1) * 4 - 1);
  float y = float((gl_VertexIndex & 2) * 2 - 1);
  gl_Position = vec4(x, y, 0.0, 1.0);
  v_uv = vec2(x * 0.5 + 0.5, -y * 0.5 + 0.5);
}
)glsl";

using gpu::ShaderStageKind;

constexpr std::array kEntryPoints{
    EntryPoint{Source::Common, "fullscreen_vs", ShaderStageKind::Vertex},
    EntryPoint{Source::Common, "composite_vs", ShaderStageKind::Vertex},
    EntryPoint{Source::Common, "composite_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::Common, "premultiplied_composite_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::Common, "additive_accumulate_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::Common, "passthrough_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::LayerRaster, "vs_main", ShaderStageKind::Vertex},
    EntryPoint{Source::LayerRaster, "fs_main", ShaderStageKind::Fragment},
    EntryPoint{Source::LayerRaster, "image_vs", ShaderStageKind::Vertex},
    EntryPoint{Source::LayerRaster, "image_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::BlendMode, "blend_vs", ShaderStageKind::Vertex},
    EntryPoint{Source::BlendMode, "blend_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::MaskComposite, "mask_vs", ShaderStageKind::Vertex},
    EntryPoint{Source::MaskComposite, "mask_fs", ShaderStageKind::Fragment},
    EntryPoint{Source::AdjustmentBlend, "vs_main", ShaderStageKind::Vertex},
    EntryPoint{Source::AdjustmentBlend, "fs_main", ShaderStageKind::Fragment},
    EntryPoint{Source::Bc1Blit, "vs_main", ShaderStageKind::Vertex},
    EntryPoint{Source::Bc1Blit, "fs_main", ShaderStageKind::Fragment},
};

const EntryPoint* find_entry(Source source, std::string_view name) {
  for (const auto& e : kEntryPoints)
    if (e.source == source && e.name == name) return &e;
  return nullptr;
}

}  // namespace

std::string_view source_label(Source source) {
  switch (source) {
    case Source::Common:
      return "Common Shader";
    case Source::LayerRaster:
      return "Shader";
    case Source::BlendMode:
      return "Blend Mode Shader";
    case Source::MaskComposite:
      return "Mask Composite Shader";
    case Source::AdjustmentBlend:
      return "Adjustment Blend Shader";
    case Source::Bc1Blit:
      return "BC1 Blit Shader";
  }
  return "Shader";
}

std::span<const EntryPoint> entry_points() { return kEntryPoints; }

std::string_view common_prelude() { return prelude_text(); }

std::string_view blend_functions() { return kBlendFunctions; }

std::string fullscreen_triangle_vertex() { return "#version 450\n" + std::string(kFullscreenTriangle); }

std::string stage_text(Source source, std::string_view entry, bool edge_aa) {
  const EntryPoint* e = find_entry(source, entry);
  if (!e) return {};
  std::string text = "#version 450\n";
  if (edge_aa) text += "#define QUORBLE_EDGE_AA 1\n";
  text += e->stage == ShaderStageKind::Vertex ? "#define QUORBLE_VERTEX 1\n"
                                              : "#define QUORBLE_FRAGMENT 1\n";
  text += "#define ENTRY_";
  text += entry;
  text += " 1\n";
  switch (source) {
    case Source::Common:
      text += prelude_text();
      text += kCommonEntries;
      break;
    case Source::LayerRaster:
      text += kLayerRaster;
      break;
    case Source::BlendMode:
      text += kLayerAndBackground;
      text += kBlendModePart;
      text += kBlendFunctions;
      text += layer_sampling_text();
      text += kLayerSampling;
      text += kBlendModeEntries;
      break;
    case Source::MaskComposite:
      text += kLayerAndBackground;
      text += kMaskPart;
      text += kBlendFunctions;
      text += layer_sampling_text();
      text += kLayerSampling;
      text += kMaskEntries;
      break;
    case Source::AdjustmentBlend:
      text += kAdjustmentBlend;
      break;
    case Source::Bc1Blit:
      text += entry == "vs_main" ? kFullscreenTriangle : kBc1Blit;
      break;
  }
  return text;
}

std::string effect_fragment_text(std::string_view effect_part, bool edge_aa) {
  // Effect parts declare their own uniform block at binding 2.
  std::string text = "#version 450\n#define QUORBLE_FRAGMENT 1\n#define QUORBLE_OWN_BINDING_2 1\n";
  if (edge_aa) text += "#define QUORBLE_EDGE_AA 1\n";
  text += prelude_text();
  text += '\n';
  text += kBlendFunctions;
  text += effect_part;
  return text;
}

gpu::Result<gpu::ShaderModule> compile_entry(const gpu::Device& device, Source source,
                                             std::string_view entry, bool edge_aa) {
  const EntryPoint* e = find_entry(source, entry);
  if (!e)
    return tl::make_unexpected(gpu::Error{gpu::ErrorKind::Validation,
                                          "unknown shader entry point " + std::string(entry)});
  const std::string text = stage_text(source, entry, edge_aa);
  return device.create_shader_module({std::string(source_label(source)), e->stage, text});
}

}  // namespace quorble::render::shaders
