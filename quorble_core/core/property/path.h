#pragma once

// Property texts relative to one layer's component stack: their parse into
// plain, scoped and indexed-effect forms, the rule that decides which stack
// entry a text addresses, the scope texts of effects in the effect list, and
// the transform-scope helpers used by the keyframe commands and editors.
//
// Everything here is a pure text computation over byte-exact, case-sensitive
// comparisons. Views returned point into the caller's text.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/function_ref.h"
#include "core/types/entity.h"

namespace quorble::core {

class EvaluationContext;
class Effect;

// The scope spellings that name the layer transform. Older projects and
// scripts use all three; every function that recognises a layer-transform
// scope reads this one table. The first entry is the canonical spelling.
inline constexpr std::array<std::string_view, 3> kLayerTransformScopes = {
    "LayerTransform", "TransformEffect", "Transform"};

// Scope naming any Transform effect in the effect list (not the layer transform).
inline constexpr std::string_view kTransformEffectScope = "Transform(effect)";

bool is_layer_transform_scope(std::string_view scope);

// True for the seven lower-case channel letters x y z r g b a.
bool is_channel_letter(char c);

struct IndexedEffectName {
  std::string_view name;
  std::uint64_t index = 0;
  std::string_view field;
  bool operator==(const IndexedEffectName&) const = default;
};

// "Name[n].field" with n a decimal unsigned number ('+' allowed, no '-').
// The name may contain '[' (the last one counts) but no '.'.
std::optional<IndexedEffectName> parse_indexed_effect(std::string_view text);


class PropertyPath {
 public:
  struct Plain {
    std::string_view field;
    bool operator==(const Plain&) const = default;
  };
  struct Scoped {
    std::string_view scope;
    std::string_view field;
    bool operator==(const Scoped&) const = default;
  };
  struct IndexedEffect {
    std::uint64_t index = 0;
    std::string_view name;
    std::string_view field;
    bool operator==(const IndexedEffect&) const = default;
  };
  using Form = std::variant<Plain, Scoped, IndexedEffect>;

  static PropertyPath parse(std::string_view text);

  // The field text a stack entry is asked for when `path` addresses it, or
  // nothing. `effect_index` is the entry's occurrence among entries of the
  // same type name; `in_effect_list` is true for direct masks and effects.
  static std::optional<std::string_view> resolve_for_component(
      std::string_view path, std::string_view component_type_name,
      std::optional<std::uint64_t> effect_index, bool in_effect_list);

  const Form& form() const { return form_; }
  bool operator==(const PropertyPath&) const = default;

 private:
  explicit PropertyPath(Form form) : form_(form) {}
  Form form_;
};

// Type names under which the entries of a layer's component stack are
// presented to the resolution rule (effects use their kind's type name).
inline constexpr std::string_view kContentTypeName = "Content";
inline constexpr std::string_view kLayerTransformTypeName = "LayerTransform";
inline constexpr std::string_view kDirectMaskTypeName = "DirectMask";
inline constexpr std::string_view kMotionBlurTypeName = "MotionBlur";

// One entry of a layer's component stack as the resolution rule sees it.
// Direct masks and effects are in the effect list.
struct ComponentStackEntry {
  std::string_view type_name;
  bool in_effect_list = false;
};

struct ResolvedStackField {
  std::size_t entry = 0;
  std::string_view field;  // a slice of the path text
  bool operator==(const ResolvedStackField&) const = default;
};

// Walks the stack in order, giving each effect-list entry its occurrence
// index among earlier entries of the same type name, and answers the first
// entry the path resolves for whose field `has_field(entry, field)` confirms.
std::optional<ResolvedStackField> resolve_in_component_stack(
    std::string_view path, std::span<const ComponentStackEntry> stack,
    FunctionRef<bool(std::size_t entry, std::string_view field)> has_field);

// "Type[n]" for the effect at `index`, n counting earlier effects of the
// same type name.
std::optional<std::string> effect_property_scope(
    std::span<const Effect* const> effects, std::size_t index);

// As effect_property_scope, except that a Particle effect in first place on a
// layer whose first content is particle content is addressed as "Content".
std::optional<std::string> processing_effect_property_scope(
    const EvaluationContext& context, EntityId entity,
    std::span<const Effect* const> effects, std::size_t index);

// ---- Transform scopes ------------------------------------------------------

struct ScopeSplit {
  std::optional<std::string_view> scope;
  std::string_view rest;
  bool operator==(const ScopeSplit&) const = default;
};

struct OwnedScopeSplit {
  std::optional<std::string> scope;
  std::string_view rest;
  bool operator==(const OwnedScopeSplit&) const = default;
};

// Splits a transform scope off a property text. Every layer-transform
// spelling comes back as "LayerTransform"; "Transform(effect)" and
// "Transform[…]" come back as written.
ScopeSplit split_transform_scope(std::string_view text);

// Like split_transform_scope but keeps the written spelling of the scope and
// understands any indexed effect ("Blur[+01].x" gives "Blur[1]").
OwnedScopeSplit split_property_scope_owned(std::string_view text);

}  // namespace quorble::core
