#include "render/adjustment_scope.h"

#include <algorithm>

namespace quorble::render {

std::vector<ScopedCompositeLayer> collect_scoped_layers_back_to_front(
    std::span<const core::EntityId> ids, const LayerOutputs& outputs,
    const std::map<core::EntityId, LayerRenderInfo>& infos) {
  std::vector<ScopedCompositeLayer> out;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const auto info = infos.find(*it);
    if (info == infos.end()) continue;
    const LayerRenderInfo& i = info->second;
    if (!i.in_active_list || i.is_adjustment || !(i.opacity > 0.001f)) continue;
    const auto output = outputs.find(*it);
    if (output == outputs.end()) continue;
    const LayerOutput& o = output->second;
    ScopedCompositeLayer r;
    r.slot = i.slot;
    r.opacity = i.opacity;
    r.motion_blur_samples = i.motion_blur_samples;
    r.shutter_angle = i.shutter_angle;
    r.motion_blur = i.motion_blur;
    r.blend_mode = i.blend_mode;
    r.transform = o.transform;
    r.bounds = o.bounds;
    r.layer = *it;
    r.texture = o.texture;
    r.version = o.version;
    r.time = o.time;
    out.push_back(std::move(r));
  }
  return out;
}

std::pair<std::vector<ScopedCompositeLayer>, std::vector<ScopedCompositeLayer>>
split_stack_scoped_layers(std::span<const core::EntityId> ids, std::size_t k,
                          const LayerOutputs& outputs,
                          const std::map<core::EntityId, LayerRenderInfo>& infos) {
  const std::size_t m = std::min(k, ids.size());
  return {collect_scoped_layers_back_to_front(ids.subspan(m), outputs, infos),
          collect_scoped_layers_back_to_front(ids.first(m), outputs, infos)};
}

}  // namespace quorble::render
