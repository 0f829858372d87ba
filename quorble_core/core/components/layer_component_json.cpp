#include "core/components/layer_component_json.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/effect_body.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/motion_blur.h"

namespace quorble::core {
namespace {

constexpr std::array<std::string_view, 5> kVariantNames = {"Content", "LayerTransform",
                                                           "DirectMask", "Effect", "MotionBlur"};

JsonResult<Json> write_payload(const LayerComponent& c) {
  switch (c.kind()) {
    case LayerComponentKind::Content:
      return c.content()->serialize();
    case LayerComponentKind::LayerTransform:
      return write_transform_effect_json(*c.layer_transform());
    case LayerComponentKind::DirectMask:
      return write_effect_body<DirectMaskEffect>(*c.direct_mask());
    case LayerComponentKind::Effect:
      return c.effect()->to_json();
    case LayerComponentKind::MotionBlur: {
      // The record leaves out an empty label, as every component record does.
      JsonResult<Json> record = write_motion_blur_json(*c.motion_blur());
      if (record && record->is_object() && c.motion_blur()->display_name.empty()) {
        record->erase("display_name");
      }
      return record;
    }
  }
  return tl::unexpected(json_custom_error("unknown component variant"));
}

template <class T>
JsonResult<LayerComponent> wrap(JsonResult<T> read) {
  if (!read) return tl::unexpected(std::move(read.error()));
  return LayerComponent(std::move(*read));
}

JsonResult<LayerComponent> read_payload(std::size_t variant, const Json& payload) {
  switch (variant) {
    case 0:
      return wrap(Content::deserialize(payload));
    case 1:
      return wrap(read_transform_effect_json(payload));
    case 2:
      return wrap(read_effect_body<DirectMaskEffect>(payload));
    case 3:
      return wrap(Effect::from_json(payload));
    default:
      return wrap(read_motion_blur_json(payload));
  }
}

}  // namespace

JsonResult<Json> write_component_stack_json(const ComponentStack& stack) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(stack.size());
  for (const LayerComponent& c : stack) {
    JsonResult<Json> payload = write_payload(c);
    if (!payload) return tl::unexpected(std::move(payload.error()));
    Json entry = Json::object();
    entry[std::string(kVariantNames[static_cast<std::size_t>(c.kind())])] = std::move(*payload);
    out.push_back(std::move(entry));
  }
  return out;
}

JsonResult<void> write_component_stack_json(JsonWriter& writer, const ComponentStack& stack) {
  writer.begin_array();
  for (const LayerComponent& c : stack) {
    writer.begin_object();
    writer.key(kVariantNames[static_cast<std::size_t>(c.kind())]);
    JsonResult<void> status;
    if (c.kind() == LayerComponentKind::Content) {
      status = c.content()->serialize(writer);
    } else if (c.kind() == LayerComponentKind::LayerTransform) {
      status = write_transform_effect_tree_text(writer, *c.layer_transform());
    } else {
      // The rarer entries go through their tree.
      JsonResult<Json> payload = write_payload(c);
      if (!payload) return tl::unexpected(std::move(payload.error()));
      write_json_value(writer, *payload);
    }
    if (!status) return status;
    writer.end_object();
  }
  writer.end_array();
  return {};
}

JsonResult<ComponentStack> read_component_stack_json(const Json& value) {
  ComponentStack stack;
  if (value.is_array()) stack.reserve(value.size());
  auto read = read_json_sequence(value, [&](std::size_t, const Json& element) -> JsonResult<void> {
    auto tag = read_json_variant_tag(element);
    if (!tag) return tl::unexpected(std::move(tag.error()));
    auto variant = match_json_variant_name(tag->name, kVariantNames);
    if (!variant) return tl::unexpected(std::move(variant.error()));
    if (tag->data == nullptr) {
      return tl::unexpected(json_invalid_type_text("unit variant", "newtype variant"));
    }
    auto component = read_payload(*variant, *tag->data);
    if (!component) return tl::unexpected(std::move(component.error()).within(tag->name));
    stack.push_back(std::move(*component));
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return stack;
}

}  // namespace quorble::core
