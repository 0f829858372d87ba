#pragma once

// Where a mask's shape comes from: another layer, by its layer name. The
// value of the mask effect's `source` property; keyframed sources switch
// from one keyframe to the next instead of blending.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/base/text.h"
#include "core/types/animatable.h"

namespace quorble::core {

class JsonWriter;

struct MaskSource {
  // The one variant, Layer: the source layer's name; empty for none.
  std::string layer;

  bool operator==(const MaskSource&) const = default;
};

// {"Layer": "<name>"}; also the pretty-text form of project documents.
JsonResult<MaskSource> read_mask_source_json(const Json& value);
Json mask_source_to_json(const MaskSource& source);
void write_mask_source(JsonWriter& writer, const MaskSource& source);

// The variant position (0) as u64, then the name as text.
void hash_into(const MaskSource& source, Hasher& hasher);

template <>
struct Animatable<MaskSource> {
  static MaskSource lerp(const MaskSource& a, const MaskSource& b, float t) {
    return t < 0.5f ? a : b;
  }
  static float get_channel(const MaskSource&, char) noexcept { return 0.0f; }
  static void set_channel(MaskSource&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(const MaskSource&) noexcept { return std::nullopt; }
  static std::optional<MaskSource> from_f32_scalar(float) noexcept { return std::nullopt; }
  // A script names the layer with a plain string (valid UTF-8); every other
  // script value gives nothing. The property reader's script step relies on
  // this to read a source stored as a bare JSON string.
  static std::optional<MaskSource> from_lua_value(lua_State* L, int index);
  static bool is_finite(const MaskSource& v) noexcept { return is_valid_utf8(v.layer); }
};

static_assert(AnimatableValue<MaskSource>);

}  // namespace quorble::core
