#pragma once

// What the editor's layer clipboard holds for one copied layer; copying the
// record copies every component deeply.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/components/metadata.h"

namespace quorble::command {

struct LayerClipboardData {
  // "Layer" when the copied layer was not found.
  std::string name = "Layer";
  std::optional<core::LayerMetadata> metadata;
  std::optional<core::TransformEffect> transform;
  std::optional<core::Content> content;
  // Direct masks and effects, resolved at the copy time.
  std::vector<core::Effect> effects;
  std::map<std::string, std::string> expressions;
  std::optional<core::ComponentStack> components;
};

// One copied component with the expressions of its properties, keyed by
// the address set_expression takes; an effect property's address begins
// with the effect's scope text ("Blur[0].radius").
struct ComponentClipboardData {
  // A copied effect's or direct mask's position in the source layer's
  // processing-effect list.
  std::optional<std::uint64_t> effect_index;
  core::LayerComponent component;
  std::map<std::string, std::string> expressions;
};

}  // namespace quorble::command
