#pragma once

// The part of an effect that property texts depend on: the static record of
// its kind. The effect catalogue gives every kind one such record; property
// paths use only the PascalCase type name, which is also the name by which
// property texts address the effect ("Blur[1].radius").

#include <string_view>

namespace quorble::core {

struct EffectStaticData {
  std::string_view type_name;
};

// Type names the property texts give special meaning to.
inline constexpr std::string_view kParticleEffectTypeName = "Particle";
inline constexpr std::string_view kTransformEffectTypeName = "Transform";

class Effect {
 public:
  virtual ~Effect() = default;
  virtual const EffectStaticData& static_data() const = 0;
};

}  // namespace quorble::core
