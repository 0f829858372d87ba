#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/hash.h"
#include "core/types/animatable.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/hashable_content.h"
#include "core/types/vec.h"

// Local styles of character ranges of a text layer: the value of its
// animated `style_runs` property. Every index counts characters of the
// layer's text as code points, not bytes; ranges are half-open.

namespace quorble::core {

// Older field-by-field paint settings, folded into a ColorValue by
// apply_legacy_text_paint. Every field optional.
struct TextPaintOverride {
  std::optional<bool> use_gradient;
  std::optional<GradientType> gradient_type;
  std::optional<Color> color;
  std::optional<Color> gradient_start;
  std::optional<Color> gradient_end;
  std::optional<Vec2> gradient_center;
  std::optional<float> gradient_angle;  // degrees
  std::optional<float> gradient_length;
  std::optional<float> gradient_radius;

  bool is_empty() const noexcept;
  // Copies every field the patch sets; a patch never clears a field, and a
  // non-finite number in it is refused (the old value stays).
  void merge_patch(const TextPaintOverride& patch);

  friend bool operator==(const TextPaintOverride&, const TextPaintOverride&) = default;
};

// A partial style: an unset field falls back to the layer's own setting.
struct TextStyleOverride {
  std::optional<float> font_size;
  std::optional<std::string> font_family;
  std::optional<std::string> font_path;
  std::optional<Color> fill_color;    // legacy solid fill
  std::optional<Color> stroke_color;  // legacy solid stroke
  std::optional<float> stroke_width;
  std::optional<float> tracking;
  std::optional<float> baseline_shift;
  std::optional<bool> bold;
  std::optional<bool> italic;
  // Complete paints; when set they take precedence over the legacy forms.
  std::optional<ColorValue> fill_value;
  std::optional<ColorValue> stroke_value;
  TextPaintOverride fill;
  TextPaintOverride stroke;

  bool is_empty() const noexcept;
  // Copies every field the patch sets (fill and stroke field by field); a
  // patch never clears a field, and non-finite numbers in it are refused.
  void merge_patch(const TextStyleOverride& patch);
  // The paint of this style on top of `base` (the layer's own paint).
  ColorValue resolved_fill_value(const ColorValue& base) const;
  ColorValue resolved_stroke_value(const ColorValue& base) const;

  friend bool operator==(const TextStyleOverride&, const TextStyleOverride&) = default;
};

struct TextStyleRun {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  TextStyleOverride style;

  friend bool operator==(const TextStyleRun&, const TextStyleRun&) = default;
};

// An ordered list of runs. Lists read from JSON or built elsewhere need not
// be canonical (unsorted, overlapping, empty, inverted or far beyond the
// text); every operation accepts them, and none does work proportional to a
// stored index: the per-character operations are bounded by the text length
// and the others by the number of runs.
struct TextStyleRuns {
  std::vector<TextStyleRun> runs;

  // The style of the first run in list order covering `index`; the empty
  // style when none does.
  TextStyleOverride style_at(std::uint64_t index) const;
  // Merges the patch into every character of [start, end), then normalises.
  // An empty or inverted range, or an empty patch, changes nothing.
  void apply_patch(std::uint64_t start, std::uint64_t end, TextStyleOverride patch);
  // Clamps to [0, limit) and makes the list canonical: sorted, no empty or
  // styleless runs, no overlap (the earlier-starting run keeps overlapped
  // characters), touching runs with equal styles merged.
  void normalize(std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());
  // Moves the runs from the old text onto the new one, inferring the edit as
  // one replaced stretch between a common prefix and suffix; inserted
  // characters take the style of the first replaced (or following) character.
  void remap_for_text_edit(std::string_view old_text, std::string_view new_text);

  friend bool operator==(const TextStyleRuns&, const TextStyleRuns&) = default;
};

// Applies the older field-by-field paint settings to a paint.
ColorValue apply_legacy_text_paint(const ColorValue& base, const TextPaintOverride& paint);

// Run count, then per run start, end and the text attributes (complete
// paints and legacy paint settings are not fed).
void hash_content(const TextStyleRuns& runs, Hasher& hasher) noexcept;
static_assert(HashableContentField<TextStyleRuns>);

bool is_finite(const TextStyleOverride& style) noexcept;
bool is_finite(const TextStyleRuns& runs) noexcept;

template <>
struct Animatable<TextStyleRuns> {
  // Per character: numbers and colours set on both sides blend, everything
  // else switches at t = 0.5. The work is bounded by the run boundaries.
  static TextStyleRuns lerp(const TextStyleRuns& a, const TextStyleRuns& b, float t);
  static float get_channel(const TextStyleRuns&, char) noexcept { return 0.0f; }
  static void set_channel(TextStyleRuns&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(const TextStyleRuns&) noexcept { return std::nullopt; }
  static std::optional<TextStyleRuns> from_f32_scalar(float) { return std::nullopt; }
  // Runs have no script form.
  static std::optional<TextStyleRuns> from_lua_value(lua_State*, int) { return std::nullopt; }
  static bool is_finite(const TextStyleRuns& r) noexcept { return quorble::core::is_finite(r); }
};
static_assert(AnimatableValue<TextStyleRuns>);

}  // namespace quorble::core
