#include "render/effects/handler_registry.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "core/base/log_target.h"
#include "core/components/effect/effect.h"
#include "render/effects/basic_color.h"
#include "render/effects/blur.h"
#include "render/effects/direct_mask.h"
#include "render/effects/find_edges.h"
#include "render/effects/radial_blur.h"
#include "render/effects/sharpen.h"
#include "render/effects/transform.h"

namespace quorble::render {

float EffectRenderHandler::required_padding(const core::Effect&, const core::Composition*,
                                            core::EntityId, double) const {
  return 0.0f;
}

float EffectRenderHandler::required_padding_for_aabb(const core::Effect& effect,
                                                     const core::Composition* composition,
                                                     core::EntityId layer, double time) const {
  return required_padding(effect, composition, layer, time);
}

Bounds EffectRenderHandler::visual_output_aabb(const core::Effect& effect,
                                               const core::Composition* composition,
                                               core::EntityId layer, const Bounds& b,
                                               double time) const {
  // fmax: a NaN padding counts as none.
  const float p = std::fmax(required_padding_for_aabb(effect, composition, layer, time), 0.0f);
  return {b[0] - p, b[1] - p, b[2] + p, b[3] + p};
}

Bounds EffectRenderHandler::allocation_output_aabb(const core::Effect& effect,
                                                   const core::Composition* composition,
                                                   core::EntityId layer, const Bounds& b,
                                                   double time) const {
  const float p = std::fmax(required_padding_for_aabb(effect, composition, layer, time), 0.0f);
  return {std::fmin(b[0], b[0] - p), std::fmin(b[1], b[1] - p), std::fmax(b[2], b[2] + p),
          std::fmax(b[3], b[3] + p)};
}

namespace {

// The transform and direct mask passes predate the handler interface; these
// adapters give them its shape without changing their own.
class TransformEffectHandler final : public EffectRenderHandler {
 public:
  void init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) override {
    if (auto r = pass_.init(device, format); !r)
      spdlog::warn("Transform handler could not build its pipeline: {}", r.error().message);
  }
  std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                    const core::Effect& effect) const override {
    return pass_.apply(context, effect);
  }
  Bounds visual_output_aabb(const core::Effect& effect, const core::Composition*, core::EntityId,
                            const Bounds& bounds, double time) const override {
    return pass_.visual_output_aabb(effect, bounds, time);
  }
  Bounds allocation_output_aabb(const core::Effect& effect, const core::Composition*,
                                core::EntityId, const Bounds& bounds, double time) const override {
    return pass_.allocation_output_aabb(effect, bounds, time);
  }

 private:
  TransformHandler pass_;
};

class DirectMaskEffectHandler final : public EffectRenderHandler {
 public:
  void init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) override {
    if (auto r = pass_.init(device, format); !r)
      spdlog::warn("DirectMask handler could not build its pipeline: {}", r.error().message);
  }
  std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                    const core::Effect& effect) const override {
    return pass_.apply(context, effect);
  }

 private:
  DirectMaskHandler pass_;
};

spdlog::logger& registration_log() {
  static const auto logger = core::target_logger("quorble_render::render::effects::macros");
  return *logger;
}

spdlog::logger& effects_log() {
  static const auto logger = core::target_logger("quorble_render::render::effects");
  return *logger;
}

template <class H>
std::unique_ptr<EffectRenderHandler> make() {
  return std::make_unique<H>();
}

const EffectHandlerRegistration kRegistrations[] = {
    {FindEdgesHandler::kName, &make<FindEdgesHandler>},
    {DirectMaskHandler::kName, &make<DirectMaskEffectHandler>},
    {RadialBlurHandler::kName, &make<RadialBlurHandler>},
    {BlurHandler::kName, &make<BlurHandler>},
    {SharpenHandler::kName, &make<SharpenHandler>},
    {TransformHandler::kName, &make<TransformEffectHandler>},
    {HueSaturationHandler::kName, &make<HueSaturationHandler>},
    {BrightnessContrastHandler::kName, &make<BrightnessContrastHandler>},
    {SepiaHandler::kName, &make<SepiaHandler>},
    {InvertHandler::kName, &make<InvertHandler>},
    {ExposureHandler::kName, &make<ExposureHandler>},
    {SolarizeHandler::kName, &make<SolarizeHandler>},
    {GrayscaleHandler::kName, &make<GrayscaleHandler>},
    {PosterizeHandler::kName, &make<PosterizeHandler>},
    {ThresholdHandler::kName, &make<ThresholdHandler>},
};

}  // namespace

std::span<const EffectHandlerRegistration> effect_handler_registrations() { return kRegistrations; }

EffectHandlerMap collect_all_handlers(const gpu::Device& device, gpu::TextureFormat format,
                                      std::uint32_t sample_count,
                                      std::span<const EffectHandlerRegistration> registrations) {
  EffectHandlerMap map;
  for (const auto& r : registrations) {
    registration_log().debug("Registering effect handler: {}", r.name);
    if (map.contains(std::string(r.name))) continue;
    auto handler = r.factory();
    handler->init(device, format, sample_count);
    map.emplace(std::string(r.name), std::move(handler));
  }
  registration_log().debug("Total registered handlers: {}", map.size());
  return map;
}

EffectHandlerMap register_effect_handlers(const gpu::Device& device, gpu::TextureFormat format,
                                          std::uint32_t sample_count,
                                          std::span<const EffectHandlerRegistration> registrations) {
  EffectHandlerMap map = collect_all_handlers(device, format, sample_count, registrations);
  const std::string name(TransformHandler::kName);
  if (!map.contains(name)) {
    effects_log().warn(
        "{} handler not found: missing from the start-up registration list; registering it "
        "manually",
        name);
    auto handler = make<TransformEffectHandler>();
    handler->init(device, format, 1);
    map.emplace(name, std::move(handler));
  }
  return map;
}

gpu::Result<gpu::BindGroup> create_simple_bind_group(const gpu::Device& device,
                                                     const gpu::BindGroupLayout& layout,
                                                     const std::string& label,
                                                     const gpu::TextureView& view,
                                                     const gpu::Sampler& sampler,
                                                     const gpu::Buffer& buffer) {
  return device.create_bind_group({label,
                                   layout,
                                   {{.binding = 0, .texture_view = view},
                                    {.binding = 1, .sampler = sampler},
                                    {.binding = 2, .buffer = gpu::BufferBinding{buffer, 0, 0}}}});
}

EffectHandlerRegistry::EffectHandlerRegistry(EffectHandlerMap handlers)
    : handlers_(std::move(handlers)) {
  for (const auto& [name, handler] : handlers_) {
    const EffectRenderHandler* h = handler.get();
    EffectPass pass;
    pass.allocation_output_aabb = [h](const core::Effect& e, const Bounds& b, double t) {
      return h->allocation_output_aabb(e, nullptr, {}, b, t);
    };
    pass.apply = [h](const EffectContext& c, const core::Effect& e) { return h->apply(c, e); };
    passes_.emplace(name, std::move(pass));
  }
}

const EffectRenderHandler* EffectHandlerRegistry::find(std::string_view type_name) const {
  const auto it = handlers_.find(std::string(type_name));
  return it == handlers_.end() ? nullptr : it->second.get();
}

EffectPassLookup EffectHandlerRegistry::lookup() const {
  return [this](std::string_view type_name) -> const EffectPass* {
    const auto it = passes_.find(std::string(type_name));
    return it == passes_.end() ? nullptr : &it->second;
  };
}

}  // namespace quorble::render
