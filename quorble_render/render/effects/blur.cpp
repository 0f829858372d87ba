#include "render/effects/blur.h"

#include <spdlog/spdlog.h>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"

namespace quorble::render {

void BlurHandler::init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) {
  GaussianBlurShaders built;
  if (auto r = built.init(device, format, "Blur"); !r) {
    spdlog::warn("Blur handler could not build its pipelines: {}", r.error().message);
    shaders_ = {};
    return;
  }
  shaders_ = std::move(built);
}

std::optional<gpu::Texture> BlurHandler::apply(const EffectApplyContext& context,
                                               const core::Effect& effect) const {
  const auto* blur = effect.get_if<core::BlurEffect>();
  if (!blur || !shaders_.ready()) return std::nullopt;
  const float radius = blur->radius.evaluate(context.time);
  const float logical = context.logical_width <= 1 ? 1.0f : float(context.logical_width);
  const float texels = radius * (float(context.output_width) / logical);
  return apply_separable_gaussian_blur(context, shaders_, context.input, "Blur", texels);
}

float BlurHandler::required_padding(const core::Effect& effect, const core::Composition*,
                                    core::EntityId, double time) const {
  const auto* blur = effect.get_if<core::BlurEffect>();
  if (!blur || blur->inside_only.evaluate(time)) return 0.0f;
  return 3.0f * blur->radius.evaluate(time);
}

}  // namespace quorble::render
