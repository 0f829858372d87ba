#pragma once

// The contract every effect kind's GPU handler fulfils, and the registry
// that finds a handler by the effect's type name. Handlers are listed
// explicitly in one table (handler_registry.cpp): self-registration from
// static initialisers would be dropped by the linker in a static library.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/types/entity.h"
#include "render/effect_pipeline.h"
#include "render/effects/effect_context.h"

namespace quorble::core {
class Composition;
class Effect;
}  // namespace quorble::core

namespace quorble::render {

using EffectApplyContext = EffectContext;

// One per effect kind; holds only GPU objects shared by every instance of
// its effect, never per-layer state.
class EffectRenderHandler {
 public:
  virtual ~EffectRenderHandler() = default;

  // Builds the pipelines for colour targets of `format`, replacing any built
  // before. A handler whose resources could not be built stays empty and
  // produces no output.
  virtual void init(const gpu::Device& device, gpu::TextureFormat format,
                    std::uint32_t sample_count) = 0;
  // The output in a pooled texture of the context's output size, or nothing
  // (another kind, not initialised, nothing to draw): the input then passes
  // through. `effect` is already evaluated at the frame time.
  virtual std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                            const core::Effect& effect) const = 0;

  // How far (composition pixels) the output may reach past the input.
  virtual float required_padding(const core::Effect& effect, const core::Composition* composition,
                                 core::EntityId layer, double time) const;
  virtual float required_padding_for_aabb(const core::Effect& effect,
                                          const core::Composition* composition,
                                          core::EntityId layer, double time) const;
  // The input bounds grown by the padding (a negative padding counts as 0).
  virtual Bounds visual_output_aabb(const core::Effect& effect, const core::Composition* composition,
                                    core::EntityId layer, const Bounds& bounds, double time) const;
  // The union of the input bounds and the grown bounds.
  virtual Bounds allocation_output_aabb(const core::Effect& effect,
                                        const core::Composition* composition, core::EntityId layer,
                                        const Bounds& bounds, double time) const;
};

struct EffectHandlerRegistration {
  std::string_view name;
  std::unique_ptr<EffectRenderHandler> (*factory)();
};

using EffectHandlerMap = std::unordered_map<std::string, std::unique_ptr<EffectRenderHandler>>;

// Every handler the renderer has, in one explicit table.
std::span<const EffectHandlerRegistration> effect_handler_registrations();

// A map of the listed handlers, each initialised; of two records with one
// name the earlier one wins.
EffectHandlerMap collect_all_handlers(const gpu::Device& device, gpu::TextureFormat format,
                                      std::uint32_t sample_count,
                                      std::span<const EffectHandlerRegistration> registrations);

// The registry the renderer uses: the table's handlers, with the transform
// handler added (and a warning logged) when the table lacks it.
EffectHandlerMap register_effect_handlers(
    const gpu::Device& device, gpu::TextureFormat format, std::uint32_t sample_count,
    std::span<const EffectHandlerRegistration> registrations = effect_handler_registrations());

// Binding 0 the view, 1 the sampler, 2 the whole uniform buffer.
gpu::Result<gpu::BindGroup> create_simple_bind_group(const gpu::Device& device,
                                                     const gpu::BindGroupLayout& layout,
                                                     const std::string& label,
                                                     const gpu::TextureView& view,
                                                     const gpu::Sampler& sampler,
                                                     const gpu::Buffer& buffer);

// The handlers of one device as the effect stack runner sees them.
class EffectHandlerRegistry {
 public:
  explicit EffectHandlerRegistry(EffectHandlerMap handlers);
  const EffectRenderHandler* find(std::string_view type_name) const;
  std::size_t size() const { return handlers_.size(); }
  // The lookup `apply_effects` runs each effect through; valid while the
  // registry lives.
  EffectPassLookup lookup() const;

 private:
  EffectHandlerMap handlers_;
  std::unordered_map<std::string, EffectPass> passes_;
};

}  // namespace quorble::render
