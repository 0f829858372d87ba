#pragma once

// The shape most effect handlers share: one full-target fragment pass that
// reads the input texture (binding 0) through the effect sampler (binding
// 1) with a small uniform block (binding 2), writing a pooled output of the
// context's output size.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/effects/effect_context.h"

namespace quorble::render {

struct FullscreenEffectPipeline {
  gpu::RenderPipeline pipeline;
  gpu::BindGroupLayout layout;
  explicit operator bool() const { return pipeline && layout; }
};

// Labels: "<name> BindGroupLayout", "<name> PipelineLayout", "<name> Shader"
// and `pipeline_label`. A failure is logged and gives an empty pipeline.
FullscreenEffectPipeline build_fullscreen_effect_pipeline(const gpu::Device& device,
                                                          gpu::TextureFormat format,
                                                          const std::string& name,
                                                          const std::string& pipeline_label,
                                                          std::string_view fragment);

// Records the pass ("<name> Pass") into "<name> Output" with the bind
// group "<name><bind_group_suffix>"; nothing when a GPU object cannot be
// made. The uniform bytes go into a pooled buffer ("<name> Uniforms",
// counted in `buffers_created` only when the pool had to make it) that is
// handed back to the pool once the pass is recorded. The pass draws one
// triangle over the whole target from the vertex index alone, so it binds
// no vertex buffer.
std::optional<gpu::Texture> run_fullscreen_effect(const EffectContext& context,
                                                  const FullscreenEffectPipeline& pipeline,
                                                  const std::string& name,
                                                  std::span<const std::byte> uniforms,
                                                  std::string_view bind_group_suffix = " Bind Group");

}  // namespace quorble::render
