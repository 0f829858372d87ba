#include "core/property/path.h"

#include <algorithm>

#include "core/base/numeric.h"
#include "core/components/effect/effect.h"
#include "core/evaluation_context.h"

namespace quorble::core {

bool is_layer_transform_scope(std::string_view scope) {
  return std::find(kLayerTransformScopes.begin(), kLayerTransformScopes.end(), scope) !=
         kLayerTransformScopes.end();
}

bool is_channel_letter(char c) {
  switch (c) {
    case 'x': case 'y': case 'z': case 'r': case 'g': case 'b': case 'a':
      return true;
    default:
      return false;
  }
}

std::optional<IndexedEffectName> parse_indexed_effect(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view head = text.substr(0, dot);
  const std::string_view field = text.substr(dot + 1);
  if (head.empty() || field.empty() || head.back() != ']') return std::nullopt;
  const auto open = head.rfind('[');
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  const auto index = parse_u64(head.substr(open + 1, head.size() - open - 2));
  if (!index) return std::nullopt;
  return IndexedEffectName{head.substr(0, open), *index, field};
}

PropertyPath PropertyPath::parse(std::string_view text) {
  if (const auto indexed = parse_indexed_effect(text)) {
    return PropertyPath(IndexedEffect{indexed->index, indexed->name, indexed->field});
  }
  const auto dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) {
    return PropertyPath(Plain{text});
  }
  const std::string_view rest = text.substr(dot + 1);
  // "position.x" is a field with a channel; "Fill.x" is the field x of the
  // scope Fill. Only an ASCII capital marks a scope.
  const bool capital = text.front() >= 'A' && text.front() <= 'Z';
  if (rest.size() == 1 && is_channel_letter(rest.front()) && !capital) {
    return PropertyPath(Plain{text});
  }
  return PropertyPath(Scoped{text.substr(0, dot), rest});
}

std::optional<std::string_view> PropertyPath::resolve_for_component(
    std::string_view path, std::string_view component_type_name,
    std::optional<std::uint64_t> effect_index, bool in_effect_list) {
  const PropertyPath parsed = parse(path);
  if (const auto* plain = std::get_if<Plain>(&parsed.form_)) {
    if (in_effect_list) return std::nullopt;
    return plain->field;
  }
  if (const auto* indexed = std::get_if<IndexedEffect>(&parsed.form_)) {
    if (effect_index && *effect_index == indexed->index && component_type_name == indexed->name) {
      return indexed->field;
    }
    return std::nullopt;
  }
  const auto& scoped = std::get<Scoped>(parsed.form_);
  if (scoped.scope == component_type_name) {
    // A bare scope addresses only the first effect of its type.
    if (in_effect_list && effect_index != std::optional<std::uint64_t>(0)) return std::nullopt;
    return scoped.field;
  }
  if (in_effect_list) {
    if (scoped.scope == kTransformEffectScope && component_type_name == kTransformEffectTypeName) {
      return scoped.field;
    }
    return std::nullopt;
  }
  if (component_type_name != kLayerTransformTypeName) return std::nullopt;
  if (is_layer_transform_scope(scoped.scope)) return scoped.field;
  // "position.is_split" names the split flag of the transform's position.
  if (scoped.field == "is_split") return path;
  return std::nullopt;
}

std::optional<ResolvedStackField> resolve_in_component_stack(
    std::string_view path, std::span<const ComponentStackEntry> stack,
    FunctionRef<bool(std::size_t entry, std::string_view field)> has_field) {
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const ComponentStackEntry& entry = stack[i];
    std::optional<std::uint64_t> occurrence;
    if (entry.in_effect_list) {
      occurrence = static_cast<std::uint64_t>(
          std::count_if(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(i),
                        [&](const ComponentStackEntry& e) { return e.type_name == entry.type_name; }));
    }
    const auto field =
        PropertyPath::resolve_for_component(path, entry.type_name, occurrence, entry.in_effect_list);
    if (field && has_field(i, *field)) return ResolvedStackField{i, *field};
  }
  return std::nullopt;
}

std::optional<std::string> effect_property_scope(std::span<const Effect* const> effects,
                                                 std::size_t index) {
  if (index >= effects.size()) return std::nullopt;
  const std::string_view type_name = effects[index]->static_data().type_name;
  std::size_t n = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (effects[i]->static_data().type_name == type_name) ++n;
  }
  std::string scope(type_name);
  scope += '[';
  scope += std::to_string(n);
  scope += ']';
  return scope;
}

std::optional<std::string> processing_effect_property_scope(
    const EvaluationContext& context, EntityId entity, std::span<const Effect* const> effects,
    std::size_t index) {
  if (index >= effects.size()) return std::nullopt;
  // A leading particle effect drives the layer's particle content, where its
  // properties live.
  if (index == 0 && effects[0]->static_data().type_name == kParticleEffectTypeName &&
      context.first_content_is_particle(entity)) {
    return std::string("Content");
  }
  return effect_property_scope(effects, index);
}

ScopeSplit split_transform_scope(std::string_view text) {
  constexpr std::string_view kEffectPrefix = "Transform(effect).";
  if (text.starts_with(kEffectPrefix)) {
    return {kTransformEffectScope, text.substr(kEffectPrefix.size())};
  }
  constexpr std::string_view kIndexedPrefix = "Transform[";
  if (text.size() < kIndexedPrefix.size()) return {std::nullopt, text};
  if (text.starts_with(kIndexedPrefix)) {
    const auto close = text.find(']', kIndexedPrefix.size());
    if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '.') {
      return {text.substr(0, close + 1), text.substr(close + 2)};
    }
    return {std::nullopt, text};
  }
  for (std::string_view scope : kLayerTransformScopes) {
    if (text.size() > scope.size() && text.starts_with(scope) && text[scope.size()] == '.') {
      return {kLayerTransformScopes.front(), text.substr(scope.size() + 1)};
    }
  }
  return {std::nullopt, text};
}

OwnedScopeSplit split_property_scope_owned(std::string_view text) {
  if (const auto indexed = parse_indexed_effect(text)) {
    std::string scope(indexed->name);
    scope += '[';
    scope += std::to_string(indexed->index);
    scope += ']';
    return {std::move(scope), indexed->field};
  }
  if (text.size() > kTransformEffectScope.size() && text.starts_with(kTransformEffectScope) &&
      text[kTransformEffectScope.size()] == '.') {
    return {std::string(kTransformEffectScope), text.substr(kTransformEffectScope.size() + 1)};
  }
  for (std::string_view scope : kLayerTransformScopes) {
    if (text.size() > scope.size() && text.starts_with(scope) && text[scope.size()] == '.') {
      return {std::string(scope), text.substr(scope.size() + 1)};
    }
  }
  return {std::nullopt, text};
}

}  // namespace quorble::core
