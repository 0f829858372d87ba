#pragma once

// Answers the content preparations' composition questions (evaluation
// context, layer bounds, global transforms, size, assets, start times) from
// the composition being rendered. Shared by the frame's prepare pass and
// the on-demand preparation of a layer at another time.

#include "core/evaluation/composition_context.h"
#include "render/prepare/prepare_context.h"

namespace quorble::render {

class CompositionHooks final : public PrepareHooks {
 public:
  CompositionHooks(const core::Composition& composition, double time);

  const core::EvaluationContext& evaluation_context() const override { return context_; }
  Bounds layer_local_bounds(core::EntityId layer, double time) const override;
  Mat4 global_transform_at(core::EntityId layer, double time) const override;
  std::optional<std::array<std::uint32_t, 2>> composition_size() const override;
  const core::ProjectAssetManager* asset_registry() const override;
  double layer_start_time(core::EntityId layer) const override;

 private:
  const core::Composition& composition_;
  core::CompositionContext context_;
};

}  // namespace quorble::render
