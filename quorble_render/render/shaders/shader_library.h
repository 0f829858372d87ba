#pragma once

// The shared shader library: the GLSL sources every built-in pipeline
// compiles and every effect shader is assembled from.
//
// A source holds several entry points, as one WGSL-style module would; GLSL
// wants one `main` per stage module, so each entry point sits behind
// `#ifdef ENTRY_<name>` and is compiled as its own module with that macro
// defined. Entry point names, bindings and uniform layouts are a contract
// with the pipelines (render/init) and with the code filling the uniform
// records (render/uniforms), so they are listed once here.

#include <span>
#include <string>
#include <string_view>

#include "render/gpu/gpu.h"

namespace quorble::render::shaders {

enum class Source : std::uint8_t {
  Common,           // the prelude alone ("Common Shader")
  LayerRaster,      // "Shader"
  BlendMode,        // "Blend Mode Shader"
  MaskComposite,    // "Mask Composite Shader"
  AdjustmentBlend,  // "Adjustment Blend Shader"
  Bc1Blit,          // "BC1 Blit Shader"
};

// The module label of a source.
std::string_view source_label(Source source);

struct EntryPoint {
  Source source;
  std::string_view name;
  gpu::ShaderStageKind stage;
};

// Every entry point of every source.
std::span<const EntryPoint> entry_points();

// The common prelude: the input texture and sampler at bindings 0 and 1,
// `composite_uniforms` at binding 2, the composite entry points' helpers,
// premultiplication, HSL, hashing and noise, alpha-distance seeds. An
// effect part that declares its own block at binding 2 defines
// QUORBLE_OWN_BINDING_2 before the prelude.
std::string_view common_prelude();

// The canonical straight-RGB blend functions (`apply_blend_mode` with the
// eighteen `BlendMode` numbers and the two effect-over-source helpers).
std::string_view blend_functions();

// A whole vertex module: one triangle over the target from the vertex index
// alone, texture coordinates at location 0 with (0, 0) at the top left.
std::string fullscreen_triangle_vertex();

// The whole GLSL text of one entry point's stage module: version line, the
// stage and entry macros, then the source. Empty for an unknown entry point.
// `edge_aa` builds the edge-coverage and footprint sampling helpers that
// multisampled renderers use; without it the helpers are one plain sample
// (the result for a vertex flag of 0), because naming a derivative at all
// makes a software rasteriser several times slower.
std::string stage_text(Source source, std::string_view entry, bool edge_aa = true);

// The text of a one-pass effect shader's fragment module: the prelude, a
// newline, the blend functions, then the effect's own part (which declares
// its uniform block at binding 2 and defines `main`).
std::string effect_fragment_text(std::string_view effect_part, bool edge_aa = true);

// Compiles one entry point into a module labelled with the source's label.
gpu::Result<gpu::ShaderModule> compile_entry(const gpu::Device& device, Source source,
                                             std::string_view entry, bool edge_aa = true);

}  // namespace quorble::render::shaders
