#include "core/systems/property/batch.h"

#include <algorithm>
#include <array>

#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/stylize.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/property.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/property_cache_version.h"

namespace quorble::core {
namespace {

std::optional<std::uint32_t> id_of(const Composition& c) {
  return c.id == 0 ? std::nullopt : std::optional<std::uint32_t>(c.id);
}

// Whether the float view of the component hands over a property with
// keyframes or an expression of its own under `name`.
bool animated_in_view(const LayerComponent& c, std::string_view name) {
  bool animated = false;
  const auto check = [&](const auto& p) {
    animated = animated || p.has_keyframes() || p.expression().has_value();
  };
  const auto metadata = c.get_property_metadata(name);
  if (!metadata) return false;
  switch (metadata->value_type) {
    case PropertyValueType::Float:
      c.view_property_f32(name, check);
      break;
    case PropertyValueType::Bool:
      c.view_property_bool(name, check);
      break;
    case PropertyValueType::Enum:
      c.view_property_u32(name, check);
      break;
    default:
      break;
  }
  return animated;
}

void append_task(std::vector<EvaluationTask>& tasks, const Composition& comp, EntityId layer,
                 std::string_view source) {
  PropertyAddress address = require_property_address(layer, source, id_of(comp));
  std::string name = address.stack_property_name();
  const PropertyId id = PropertyId::from_str(name);
  tasks.emplace_back(FloatEvaluationTask{std::move(name), std::move(address), layer, id});
}

void plan_layer_transform(std::vector<EvaluationTask>& tasks, const Composition& comp,
                          EntityId layer, const LayerComponent& transform) {
  for (const ComponentPropertyInfo& info : layer_transform_property_infos()) {
    if (animated_in_view(transform, info.name)) append_task(tasks, comp, layer, info.name);
  }
  const LayerMetadata* meta = comp.get_layer(layer);
  const bool three_d = meta != nullptr && meta->is_3d_layer;
  static constexpr std::array<std::string_view, 4> kVectors = {"position", "rotation", "scale",
                                                               "anchor_point"};
  for (std::string_view field : kVectors) {
    const bool split =
        transform.get_property_bool(std::string(field) + ".is_split").value_or(false);
    const bool rotation = field == "rotation";
    std::vector<std::string_view> suffixes;
    if (split) {
      if (three_d) {
        suffixes = {"_x", "_y", "_z"};
      } else if (rotation) {
        suffixes = {"_z"};
      } else {
        suffixes = {"_x", "_y"};
      }
    } else {
      suffixes = {!three_d && rotation ? std::string_view("_z") : std::string_view()};
    }
    for (std::string_view suffix : suffixes) {
      const std::string n = std::string(field) + std::string(suffix);
      const std::string stack_name = comp.stack_property_name(layer, n);
      if (comp.get_expression(layer, stack_name) || transform.has_keyframes(n)) {
        append_task(tasks, comp, layer, stack_name);
      }
    }
  }
}

}  // namespace

EvaluationPlan build_evaluation_plan(const Composition& comp) {
  EvaluationPlan plan;
  const std::vector<EntityId> layers = comp.all_entities();
  for (EntityId layer : layers) {
    const ComponentStack* stack = comp.entity_manager.store.stack(layer);
    if (stack == nullptr) continue;
    for (const LayerComponent& c : *stack) {
      if (c.kind() == LayerComponentKind::LayerTransform) {
        plan_layer_transform(plan.tasks, comp, layer, c);
        break;
      }
    }
    const std::vector<Effect> processing = get_processing_effects(*stack);
    std::size_t position = 0;
    for (const LayerComponent& c : *stack) {
      switch (c.kind()) {
        case LayerComponentKind::Content: {
          const Content& content = *c.content();
          for (const auto& info : content.animatable_properties()) {
            if (animated_in_view(c, info.name)) append_task(plan.tasks, comp, layer, info.name);
          }
          if (const auto* text = content.get_if<TextContent>()) {
            if (text->text.has_keyframes() || text->text.expression()) {
              plan.tasks.emplace_back(TextEvaluationTask{
                  "text", require_property_address(layer, "text", id_of(comp)), layer});
            }
          }
          break;
        }
        case LayerComponentKind::LayerTransform:
          break;
        case LayerComponentKind::DirectMask:
        case LayerComponentKind::Effect: {
          const std::string_view kind =
              c.effect() != nullptr ? c.effect()->static_data().type_name : "DirectMask";
          std::size_t same_kind = 0;
          for (std::size_t i = 0; i < position && i < processing.size(); ++i) {
            if (processing[i].static_data().type_name == kind) ++same_kind;
          }
          const auto infos =
              c.effect() != nullptr ? c.effect()->properties() : direct_mask_property_infos();
          for (const ComponentPropertyInfo& info : infos) {
            const std::string scoped = std::string(kind) + "[" + std::to_string(same_kind) +
                                       "]." + std::string(info.name);
            const std::string stack_name = comp.stack_property_name(layer, scoped);
            const bool expression = comp.get_expression(layer, stack_name).has_value() ||
                                    comp.get_expression(layer, scoped).has_value();
            if (expression || animated_in_view(c, info.name)) {
              append_task(plan.tasks, comp, layer, stack_name);
            }
          }
          ++position;
          break;
        }
        case LayerComponentKind::MotionBlur:
          for (const ComponentPropertyInfo& info : motion_blur_property_infos()) {
            if (info.name == "is_enabled") continue;
            if (animated_in_view(c, info.name)) append_task(plan.tasks, comp, layer, info.name);
          }
          break;
      }
    }
  }
  // A property whose readers are all gone (their expressions removed) is
  // evaluated for no one.
  for (const auto& [property, readers] : comp.dependency_manager.property_dependents) {
    if (!readers.empty()) plan.referenced_layers.insert(property.layer);
  }
  const std::unordered_set<EntityId> ordered(comp.scene_graph.layer_order.begin(),
                                             comp.scene_graph.layer_order.end());
  for (EntityId layer : layers) {
    if (!ordered.contains(layer)) plan.unordered_layers.push_back(layer);
  }
  return plan;
}

namespace {

// Effect fields recomputed from the time at every frame. They are not
// edits: writing them records no version and marks nothing changed.
void advance_time_driven_fields(ComponentStack& stack, double time) {
  const float t = static_cast<float>(time);
  for (LayerComponent& c : stack) {
    Effect* effect = c.effect();
    if (effect == nullptr) continue;
    if (auto* wave = effect->get_if<WaveWarpEffect>()) {
      wave->_calculated_phase.set_base(wave->phase.base() / 360.0f + t * wave->speed.base());
    } else if (auto* scan = effect->get_if<ScanlineEffect>()) {
      scan->_calculated_phase.set_base(scan->phase.base() + t * scan->speed.base());
    } else if (auto* noise = effect->get_if<FractalNoiseEffect>()) {
      noise->_calculated_evolution.set_base(
          noise->use_manual_evolution.base()
              ? noise->evolution.base()
              : noise->evolution.base() + t * noise->evolution_speed.base());
    } else if (auto* turb = effect->get_if<TurbulentDisplaceEffect>()) {
      turb->_calculated_evolution.set_base(
          turb->use_manual_evolution.base()
              ? turb->evolution.base()
              : turb->evolution.base() + t * turb->evolution_speed.base());
    }
  }
}

}  // namespace

bool EvaluationPlan::is_active(EntityId layer) const {
  return std::binary_search(active_layers.begin(), active_layers.end(), layer);
}

void evaluate_all_properties_with_plan(Composition& comp, EvaluationPlan& plan, double time) {
  comp.current_time = time;
  auto& active = plan.active_layers;
  active.clear();
  comp.ensure_active_layer_timeline();
  bool solo = false;
  if (auto& timeline = comp.evaluator.active_layer_timeline) {
    timeline->advance_to(time);
    for (const auto& [index, layer] : timeline->active()) active.push_back(layer);
    solo = timeline->any_solo();
  }
  for (EntityId layer : plan.referenced_layers) active.push_back(layer);
  for (EntityId layer : plan.unordered_layers) {
    if (comp.is_layer_active_at_with_solo(layer, solo, time)) active.push_back(layer);
  }
  std::sort(active.begin(), active.end());
  active.erase(std::unique(active.begin(), active.end()), active.end());

  for (EntityId layer : active) {
    if (ComponentStack* stack = comp.entity_manager.store.stack(layer)) {
      advance_time_driven_fields(*stack, time);
    }
  }
  if (active.empty()) return;

  const CompositionContext ctx(comp, time);
  Evaluator& evaluator = comp.evaluator;
  const std::uint64_t time_bits = time_key(comp.current_time);
  for (const EvaluationTask& task : plan.tasks) {
    if (const auto* f = std::get_if<FloatEvaluationTask>(&task)) {
      if (!plan.is_active(f->entity)) continue;
      // By-name evaluation files what it finds under this task's key (the
      // time is already on the frame grid); a name it cannot resolve is
      // filed as 0 for the frame here.
      if (evaluate_property_by_name_with_id_if_present(ctx, f->entity, f->name, f->id, time, 0.0f)) {
        continue;
      }
      const std::uint64_t version = property_cache_version_with_id(
          comp.version_tracker, evaluator, f->entity, f->name, f->id);
      evaluator.property_cache.f32_results.insert_or_assign(
          PropertyCacheKey{f->entity, f->id, time_bits, version, false}, 0.0f);
    } else {
      const auto& text = std::get<TextEvaluationTask>(task);
      if (!plan.is_active(text.entity)) continue;
      std::string s = Evaluable<std::string>::evaluate(ctx, PropertyTarget{text.entity, text.address}, time);
      comp.set_computed_value_string(text.entity, text.name, std::move(s));
    }
  }
}

}  // namespace quorble::core
