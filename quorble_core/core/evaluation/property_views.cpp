// The typed by-name views and the layer lookups of a composition's
// evaluation context. Every view finds the component that owns a name with
// the same scope rules and remembers the place in the evaluator's location
// cache, so a repeated lookup is one probe until the composition changes.
// No cache entry is referenced while a component or a callback runs: those
// may evaluate other properties and change the caches.

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "core/component_macros/property_info.h"
#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/property.h"
#include "core/property/vec3_property.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {
namespace {

// A field name copied out of a location entry; short names stay on the
// stack so a cache hit allocates nothing.
class FieldCopy {
 public:
  explicit FieldCopy(std::string_view text) {
    if (text.size() <= buffer_.size()) {
      std::memcpy(buffer_.data(), text.data(), text.size());
      view_ = std::string_view(buffer_.data(), text.size());
    } else {
      heap_.assign(text);
      view_ = heap_;
    }
  }
  std::string_view view() const noexcept { return view_; }

 private:
  std::array<char, 64> buffer_{};
  std::string heap_;
  std::string_view view_;
};

void count_miss(Evaluator& evaluator) {
  if (evaluator.location_misses < std::numeric_limits<std::uint64_t>::max()) {
    ++evaluator.location_misses;
  }
}

// A Transform effect knows its fields as "Transform.x"; expressions and
// addresses write "Transform(effect).x".
template <class Fn>
auto with_local_name(const LayerComponent& c, std::string_view field, Fn&& fn) {
  if (c.effect() != nullptr && field.starts_with("Transform(effect).")) {
    const std::string local = c.effect()->normalize_property_name(field);
    return fn(std::string_view(local));
  }
  return fn(field);
}

// The location-cached search shared by the views: `offer(component, field)`
// answers whether the component knows the field (and has handed the
// property over when it can). True when a component knew the name.
template <class Offer>
bool locate(const Composition& comp, EntityId layer, PropertyId id, std::string_view name,
            const ComponentStack& stack, Offer&& offer) {
  Evaluator& evaluator = comp.evaluator;
  const std::uint64_t stamp = comp.version_tracker.global_version();
  const EntityPropertyKey key{layer, id};
  if (const auto it = evaluator.property_locations.find(key);
      it != evaluator.property_locations.end()) {
    const bool fresh =
        it->second.global_version == stamp && it->second.component_index < stack.size();
    if (fresh) {
      const std::size_t index = it->second.component_index;
      const FieldCopy field(it->second.field);
      if (offer(stack[index], field.view())) return true;
    }
    evaluator.property_locations.erase(key);
  }
  count_miss(evaluator);
  const auto claim = scan_component_stack(
      stack, name, [&](const LayerComponent& c, std::string_view field) { return offer(c, field); });
  if (!claim) return false;
  evaluator.property_locations.insert_or_assign(
      key, PropertyLocation{stamp, claim->index, std::string(claim->field)});
  return true;
}

template <class T>
Property<float> float_copy(const Property<T>& p) {
  const auto as_float = [](const T& v) -> float {
    if constexpr (std::is_same_v<T, bool>) {
      return v ? 1.0f : 0.0f;
    } else {
      return static_cast<float>(v);
    }
  };
  Property<float> out(as_float(p.base()));
  std::vector<PropertyKeyframe<float>> keys;
  keys.reserve(p.keyframes().size());
  for (const auto& k : p.keyframes()) {
    keys.push_back(PropertyKeyframe<float>{k.time, as_float(k.value), k.ease_in, k.ease_out,
                                           k.interpolation});
  }
  if (!keys.empty()) out.set_keyframes(std::move(keys));
  out.set_expression(p.expression());
  return out;
}

bool holds_vec3(const LayerComponent& c) {
  return c.kind() == LayerComponentKind::LayerTransform ||
         (c.effect() != nullptr && c.effect()->kind() == EffectKind::Transform);
}

std::optional<char> channel_suffix(std::string_view name, std::string_view letters) {
  if (name.size() < 2) return std::nullopt;
  const char sep = name[name.size() - 2];
  const char letter = name.back();
  if ((sep != '.' && sep != '_') || letters.find(letter) == std::string_view::npos) {
    return std::nullopt;
  }
  return letter;
}

float color_channel(const Color& c, char letter) {
  switch (letter) {
    case 'r':
      return c.r;
    case 'g':
      return c.g;
    case 'b':
      return c.b;
    default:
      return c.a;
  }
}

}  // namespace

// ---- layers -----------------------------------------------------------------------

std::optional<EntityId> CompositionContext::find_entity_by_name_at(std::string_view name,
                                                                   double time) const {
  const Composition& comp = *composition_;
  const std::string key(name);
  if (auto remembered = comp.evaluator.layer_name_lookups.get(time, false, key)) {
    return *remembered;
  }
  const LayerLookupIndex& index = comp.layer_lookup_index();
  std::optional<EntityId> answer;
  if (const auto it = index.ordered_by_name.find(key); it != index.ordered_by_name.end()) {
    const auto& metadata = comp.entity_manager.store.metadata;
    if (!metadata.empty()) {
      for (EntityId id : it->second) {
        const LayerMetadata* m = comp.entity_manager.store.layer_metadata(id);
        if (m == nullptr ||
            (m->visible && m->start_time <= time && time < m->start_time + m->duration)) {
          answer = id;
          break;
        }
      }
    }
    if (!answer) answer = it->second.front();
  } else if (const auto first = index.first_entity_by_name.find(key);
             first != index.first_entity_by_name.end()) {
    answer = first->second.first;
  }
  comp.evaluator.layer_name_lookups.insert(time, false, key, answer);
  return answer;
}

std::optional<EntityId> CompositionContext::find_unique_entity_by_name(std::string_view name) const {
  const LayerLookupIndex& index = composition_->layer_lookup_index();
  const auto it = index.first_entity_by_name.find(std::string(name));
  if (it == index.first_entity_by_name.end() || it->second.count != 1) return std::nullopt;
  return it->second.first;
}

std::optional<std::size_t> CompositionContext::entity_layer_order_index(EntityId layer) const {
  return composition_->get_layer_index(layer);
}

std::optional<EntityId> CompositionContext::find_entity_by_relative_index(
    EntityId layer, std::int64_t offset) const {
  const auto p = entity_layer_order_index(layer);
  if (!p) return std::nullopt;
  const auto& order = composition_->scene_graph.layer_order;
  const auto position = static_cast<std::int64_t>(*p);
  const auto count = static_cast<std::int64_t>(order.size());
  // Compared without forming position + offset, which could overflow.
  const bool inside = offset < 0 ? offset >= -position : offset < count - position;
  if (!inside) return std::nullopt;
  return order[static_cast<std::size_t>(position + offset)];
}

const TransformEffect* CompositionContext::get_transform_effect(EntityId layer) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return nullptr;
  for (const LayerComponent& c : *stack) {
    if (const TransformEffect* t = c.layer_transform()) return t;
  }
  return nullptr;
}

std::optional<std::string> CompositionContext::get_expression(EntityId layer,
                                                              std::string_view name) const {
  const auto& table = composition_->dependency_manager.expressions;
  const auto by_layer = table.find(layer);
  if (by_layer == table.end()) return std::nullopt;
  const auto it = by_layer->second.find(std::string(name));
  if (it == by_layer->second.end()) return std::nullopt;
  return it->second;
}

bool CompositionContext::is_property_true(EntityId layer, std::string_view name) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  std::optional<float> value;
  locate(*composition_, layer, PropertyId::from_str(name), name, *stack,
         [&](const LayerComponent& c, std::string_view field) {
           return with_local_name(c, field, [&](std::string_view f) {
             value = c.get_property(f);
             return value.has_value();
           });
         });
  return value && *value >= 0.5f;
}

std::optional<ChannelInfo> CompositionContext::get_vec2_channel_info(EntityId layer,
                                                                     std::string_view name) const {
  const auto letter = channel_suffix(name, "xy");
  if (!letter) return std::nullopt;
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  const std::string_view base = name.substr(0, name.size() - 2);
  std::optional<ChannelInfo> info;
  for (const LayerComponent& c : *stack) {
    if (c.view_property_vec2(base, [&](const Property<Vec2>& p) {
          info = ChannelInfo{*letter == 'x' ? p.base().x : p.base().y, p.expression()};
        })) {
      break;
    }
  }
  return info;
}

std::optional<ChannelInfo> CompositionContext::get_color_channel_info(EntityId layer,
                                                                      std::string_view name) const {
  const auto letter = channel_suffix(name, "rgba");
  if (!letter) return std::nullopt;
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  const std::string_view base = name.substr(0, name.size() - 2);
  std::optional<ChannelInfo> info;
  locate(*composition_, layer, PropertyId::from_str(base), base, *stack,
         [&](const LayerComponent& c, std::string_view field) {
           return with_local_name(c, field, [&](std::string_view f) {
             if (c.view_property_color(f, [&](const Property<Color>& p) {
                   info = ChannelInfo{color_channel(p.base(), *letter), p.expression()};
                 })) {
               return true;
             }
             return c.view_property_color_value(f, [&](const Property<ColorValue>& p) {
               const ColorValue& v = p.base();
               const Color& colour =
                   v.style == ColorStyle::Solid ? v.solid : v.gradient_start;
               info = ChannelInfo{color_channel(colour, *letter), p.expression()};
             });
           });
         });
  return info;
}

bool CompositionContext::color_value_allows_gradient(EntityId layer,
                                                     std::string_view name) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return true;
  bool allows = true;
  locate(*composition_, layer, PropertyId::from_str(name), name, *stack,
         [&](const LayerComponent& c, std::string_view field) {
           return with_local_name(c, field, [&](std::string_view f) {
             const auto metadata = c.get_property_metadata(f);
             if (!metadata || metadata->value_type != PropertyValueType::ColorValue) return false;
             // Only effects describe their fields' editors; a paint of a
             // content, transform, mask or motion blur takes gradients.
             allows = true;
             if (const Effect* effect = c.effect()) {
               for (const ComponentPropertyInfo& info : effect->properties()) {
                 if (info.name != f) continue;
                 allows = info.kind != EditorKind::ColorSolid &&
                          info.kind != EditorKind::ColorSolidOpaque;
                 break;
               }
             }
             return true;
           });
         });
  return allows;
}

std::optional<PropertyValue> CompositionContext::first_text_character_property_value(
    EntityId layer, std::string_view name, double time) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  for (const LayerComponent& c : *stack) {
    const Content* content = c.content();
    if (content == nullptr) continue;
    if (const auto* text = content->get_if<TextContent>()) {
      return text->first_character_property_value(name, time);
    }
  }
  return std::nullopt;
}

// ---- views --------------------------------------------------------------------------

void CompositionContext::view_float_property_with_id(
    EntityId layer, PropertyId id, std::string_view name,
    FunctionRef<void(const Property<float>&)> fn) const {
  if (const ComponentStack* stack = composition_->entity_manager.store.stack(layer)) {
    const bool known = locate(
        *composition_, layer, id, name, *stack, [&](const LayerComponent& c, std::string_view field) {
          return with_local_name(c, field, [&](std::string_view f) {
            // The metadata decides, not the float matcher: that one also
            // answers a whole 3-D vector with its x and a switch with a
            // channel suffix, names the metadata knows as a vector or not
            // at all.
            const auto metadata = c.get_property_metadata(f);
            if (!metadata) return false;
            switch (metadata->value_type) {
              case PropertyValueType::Float:
                c.view_property_f32(f, fn);
                break;
              case PropertyValueType::Bool:
                c.view_property_bool(f, [&](const Property<bool>& p) { fn(float_copy(p)); });
                break;
              case PropertyValueType::Enum:
                c.view_property_u32(f,
                                    [&](const Property<std::uint32_t>& p) { fn(float_copy(p)); });
                break;
              default:
                break;  // known under a type that is no number
            }
            return true;
          });
        });
    if (known) return;
  }
  auto info = get_color_channel_info(layer, name);
  if (!info) info = get_vec2_channel_info(layer, name);
  if (!info) return;
  Property<float> channel(info->value);
  channel.set_expression(std::move(info->expression));
  fn(channel);
}

void CompositionContext::view_float_property(EntityId layer, std::string_view name,
                                             FunctionRef<void(const Property<float>&)> fn) const {
  view_float_property_with_id(layer, PropertyId::from_str(name), name, fn);
}

bool CompositionContext::view_u32_property(
    EntityId layer, PropertyId id, std::string_view name,
    FunctionRef<void(const Property<std::uint32_t>&)> fn) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  bool served = false;
  locate(*composition_, layer, id, name, *stack, [&](const LayerComponent& c, std::string_view field) {
    return with_local_name(c, field, [&](std::string_view f) {
      const auto metadata = c.get_property_metadata(f);
      if (!metadata || (metadata->value_type != PropertyValueType::Enum &&
                        metadata->value_type != PropertyValueType::Float)) {
        return false;
      }
      served = c.view_property_u32(f, fn) || served;
      return true;
    });
  });
  return served;
}

bool CompositionContext::view_color_property(EntityId layer, PropertyId id, std::string_view name,
                                             FunctionRef<void(const Property<Color>&)> fn) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  return locate(*composition_, layer, id, name, *stack,
                [&](const LayerComponent& c, std::string_view field) {
                  return with_local_name(
                      c, field, [&](std::string_view f) { return c.view_property_color(f, fn); });
                });
}

bool CompositionContext::view_color_value_property(
    EntityId layer, PropertyId id, std::string_view name,
    FunctionRef<void(const Property<ColorValue>&)> fn) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  return locate(*composition_, layer, id, name, *stack,
                [&](const LayerComponent& c, std::string_view field) {
                  return with_local_name(c, field, [&](std::string_view f) {
                    return c.view_property_color_value(f, fn);
                  });
                });
}

bool CompositionContext::view_string_property(
    EntityId layer, PropertyId id, std::string_view name,
    FunctionRef<void(const Property<std::string>&)> fn) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  bool served = false;
  locate(*composition_, layer, id, name, *stack, [&](const LayerComponent& c, std::string_view field) {
    return with_local_name(c, field, [&](std::string_view f) {
      const auto metadata = c.get_property_metadata(f);
      if (!metadata || metadata->value_type != PropertyValueType::String) return false;
      served = c.view_property_string(f, fn) || served;
      return true;
    });
  });
  return served;
}

bool CompositionContext::view_vec2_property(EntityId layer, PropertyId id, std::string_view name,
                                            FunctionRef<void(const Property<Vec2>&)> fn) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  if (locate(*composition_, layer, id, name, *stack,
             [&](const LayerComponent& c, std::string_view field) {
               return with_local_name(
                   c, field, [&](std::string_view f) { return c.view_property_vec2(f, fn); });
             })) {
    return true;
  }
  for (const LayerComponent& c : *stack) {
    if (c.view_property_vec2(name, fn)) return true;
  }
  return false;
}

bool CompositionContext::view_vec3_property(EntityId layer, PropertyId id, std::string_view name,
                                            FunctionRef<void(const Vec3Property&)> fn) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  if (locate(*composition_, layer, id, name, *stack,
             [&](const LayerComponent& c, std::string_view field) {
               if (!holds_vec3(c)) return false;
               return with_local_name(
                   c, field, [&](std::string_view f) { return c.view_property_vec3(f, fn); });
             })) {
    return true;
  }
  for (const LayerComponent& c : *stack) {
    if (holds_vec3(c) && c.view_property_vec3(name, fn)) return true;
  }
  return false;
}

}  // namespace quorble::core
