#include "core/types/text_style.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/base/text.h"
#include "core/types/plain_values.h"

namespace quorble::core {

namespace {

bool finite_value(float v) noexcept { return std::isfinite(v); }
bool finite_value(const Color& c) noexcept { return Animatable<Color>::is_finite(c); }
bool finite_value(const Vec2& v) noexcept { return Animatable<Vec2>::is_finite(v); }
bool finite_value(const ColorValue& v) noexcept { return Animatable<ColorValue>::is_finite(v); }
bool finite_value(const std::string& v) noexcept { return is_valid_utf8(v); }
bool finite_value(bool) noexcept { return true; }
bool finite_value(GradientType) noexcept { return true; }

template <class T>
bool finite_opt(const std::optional<T>& v) noexcept {
  return !v || finite_value(*v);
}

// A patch copies what it sets; a non-finite number never enters the model.
template <class T>
void take(std::optional<T>& dst, const std::optional<T>& src) {
  if (src && finite_value(*src)) dst = src;
}

// Drops the non-finite fields of a patch so that a patch carrying nothing
// else counts as empty.
template <class T>
void drop_non_finite(std::optional<T>& v) {
  if (v && !finite_value(*v)) v.reset();
}

void drop_non_finite(TextPaintOverride& p) {
  drop_non_finite(p.color);
  drop_non_finite(p.gradient_start);
  drop_non_finite(p.gradient_end);
  drop_non_finite(p.gradient_center);
  drop_non_finite(p.gradient_angle);
  drop_non_finite(p.gradient_length);
  drop_non_finite(p.gradient_radius);
}

void drop_non_finite(TextStyleOverride& s) {
  drop_non_finite(s.font_size);
  drop_non_finite(s.fill_color);
  drop_non_finite(s.stroke_color);
  drop_non_finite(s.stroke_width);
  drop_non_finite(s.tracking);
  drop_non_finite(s.baseline_shift);
  drop_non_finite(s.fill_value);
  drop_non_finite(s.stroke_value);
  drop_non_finite(s.fill);
  drop_non_finite(s.stroke);
}

bool paint_is_finite(const TextPaintOverride& p) noexcept {
  return finite_opt(p.color) && finite_opt(p.gradient_start) && finite_opt(p.gradient_end) &&
         finite_opt(p.gradient_center) && finite_opt(p.gradient_angle) &&
         finite_opt(p.gradient_length) && finite_opt(p.gradient_radius);
}

ColorValue resolve_paint(const std::optional<ColorValue>& value, const std::optional<Color>& legacy_color,
                         const TextPaintOverride& paint, const ColorValue& base) {
  if (value) return *value;
  TextPaintOverride p = paint;
  if (legacy_color) {
    if (!p.color) p.color = legacy_color;
    if (!p.use_gradient) p.use_gradient = false;
  }
  return apply_legacy_text_paint(base, p);
}

const TextStyleOverride* covering(const TextStyleRuns& list, std::uint64_t index) noexcept {
  for (const TextStyleRun& r : list.runs)
    if (r.start <= index && index < r.end) return &r.style;
  return nullptr;
}

std::vector<std::uint64_t> sorted_unique(std::vector<std::uint64_t> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The run boundaries of the lists below `limit`, with 0 and `limit`, sorted
// and unique. Between two consecutive cut points every list has one style,
// so work per stretch replaces work per character.
std::vector<std::uint64_t> cut_points(std::initializer_list<const TextStyleRuns*> lists,
                                      std::uint64_t limit) {
  std::vector<std::uint64_t> cuts{0, limit};
  for (const TextStyleRuns* list : lists) {
    for (const TextStyleRun& r : list->runs) {
      if (r.start < limit) cuts.push_back(r.start);
      if (r.end < limit) cuts.push_back(r.end);
    }
  }
  return sorted_unique(std::move(cuts));
}

// The style of each stretch [cuts[k], cuts[k + 1]) as style_at gives it (the
// first covering run in list order), or nullptr. `cuts` must hold every
// boundary of the list that lies inside the covered range. One sweep with
// the set of covering runs: O(R log R) instead of a scan per stretch.
std::vector<const TextStyleOverride*> sample_stretches(const TextStyleRuns& list,
                                                       const std::vector<std::uint64_t>& cuts) {
  const std::size_t stretches = cuts.empty() ? 0 : cuts.size() - 1;
  std::vector<const TextStyleOverride*> out(stretches, nullptr);
  std::vector<std::size_t> by_start;
  by_start.reserve(list.runs.size());
  for (std::size_t i = 0; i < list.runs.size(); ++i)
    if (list.runs[i].start < list.runs[i].end) by_start.push_back(i);  // inverted runs cover nothing
  std::vector<std::size_t> by_end = by_start;
  std::sort(by_start.begin(), by_start.end(),
            [&](std::size_t a, std::size_t b) { return list.runs[a].start < list.runs[b].start; });
  std::sort(by_end.begin(), by_end.end(),
            [&](std::size_t a, std::size_t b) { return list.runs[a].end < list.runs[b].end; });
  std::set<std::size_t> active;  // list indices; the smallest wins
  std::size_t si = 0;
  std::size_t ei = 0;
  for (std::size_t k = 0; k < stretches; ++k) {
    const std::uint64_t c = cuts[k];
    while (si < by_start.size() && list.runs[by_start[si]].start <= c) active.insert(by_start[si++]);
    while (ei < by_end.size() && list.runs[by_end[ei]].end <= c) active.erase(by_end[ei++]);
    if (!active.empty()) out[k] = &list.runs[*active.begin()].style;
  }
  return out;
}

// Appends the stretch [start, end) to a list built in ascending order,
// skipping empty styles and merging with an equal touching predecessor.
void append_stretch(std::vector<TextStyleRun>& out, std::uint64_t start, std::uint64_t end,
                    const TextStyleOverride& style) {
  if (start >= end || style.is_empty()) return;
  if (!out.empty() && out.back().end == start && out.back().style == style) {
    out.back().end = end;
    return;
  }
  out.push_back(TextStyleRun{start, end, style});
}

// Code points of the text; an invalid byte stands for itself (marked so it
// never equals a real code point).
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (auto d = decode_utf8(text, i)) {
      out.push_back(d->code_point);
      i += d->length;
    } else {
      out.push_back(0x80000000u | static_cast<unsigned char>(text[i]));
      ++i;
    }
  }
  return out;
}

template <class T>
std::optional<T> step(const std::optional<T>& a, const std::optional<T>& b, bool right) {
  return right ? b : a;
}

TextStyleOverride blend(const TextStyleOverride& a, const TextStyleOverride& b, float t) {
  const bool right = !(t < 0.5f);
  auto number = [&](const std::optional<float>& x, const std::optional<float>& y) -> std::optional<float> {
    if (x && y) return lerp_f32(*x, *y, t);
    return step(x, y, right);
  };
  auto color = [&](const std::optional<Color>& x, const std::optional<Color>& y) -> std::optional<Color> {
    if (x && y) return Animatable<Color>::lerp(*x, *y, t);
    return step(x, y, right);
  };
  auto paint = [&](const std::optional<ColorValue>& x,
                   const std::optional<ColorValue>& y) -> std::optional<ColorValue> {
    if (x && y) return Animatable<ColorValue>::lerp(*x, *y, t);
    return step(x, y, right);
  };
  TextStyleOverride s;
  s.font_size = number(a.font_size, b.font_size);
  s.font_family = step(a.font_family, b.font_family, right);
  s.font_path = step(a.font_path, b.font_path, right);
  s.fill_color = color(a.fill_color, b.fill_color);
  s.stroke_color = color(a.stroke_color, b.stroke_color);
  s.stroke_width = number(a.stroke_width, b.stroke_width);
  s.tracking = number(a.tracking, b.tracking);
  s.baseline_shift = number(a.baseline_shift, b.baseline_shift);
  s.bold = step(a.bold, b.bold, right);
  s.italic = step(a.italic, b.italic, right);
  s.fill_value = paint(a.fill_value, b.fill_value);
  s.stroke_value = paint(a.stroke_value, b.stroke_value);
  s.fill = right ? b.fill : a.fill;
  s.stroke = right ? b.stroke : a.stroke;
  return s;
}

void hash_opt_f32(Hasher& h, const std::optional<float>& v) noexcept {
  if (v) {
    h.write_u8(1);
    h.write_f32(*v);
  } else {
    h.write_u8(0);
  }
}

void hash_opt_text(Hasher& h, const std::optional<std::string>& v) noexcept {
  if (v) {
    h.write_u64(1);
    h.write_str(*v);
  } else {
    h.write_u64(0);
  }
}

void hash_opt_color(Hasher& h, const std::optional<Color>& v) noexcept {
  if (v) {
    h.write_u8(1);
    h.write_f32(v->r);
    h.write_f32(v->g);
    h.write_f32(v->b);
    h.write_f32(v->a);
  } else {
    h.write_u8(0);
  }
}

void hash_opt_bool(Hasher& h, const std::optional<bool>& v) noexcept {
  if (v) {
    h.write_u64(1);
    h.write_bool(*v);
  } else {
    h.write_u64(0);
  }
}

}  // namespace

// ---- TextPaintOverride ------------------------------------------------------

bool TextPaintOverride::is_empty() const noexcept {
  return !use_gradient && !gradient_type && !color && !gradient_start && !gradient_end &&
         !gradient_center && !gradient_angle && !gradient_length && !gradient_radius;
}

void TextPaintOverride::merge_patch(const TextPaintOverride& p) {
  take(use_gradient, p.use_gradient);
  take(gradient_type, p.gradient_type);
  take(color, p.color);
  take(gradient_start, p.gradient_start);
  take(gradient_end, p.gradient_end);
  take(gradient_center, p.gradient_center);
  take(gradient_angle, p.gradient_angle);
  take(gradient_length, p.gradient_length);
  take(gradient_radius, p.gradient_radius);
}

// ---- TextStyleOverride -------------------------------------------------------

bool TextStyleOverride::is_empty() const noexcept {
  return !font_size && !font_family && !font_path && !fill_color && !stroke_color && !stroke_width &&
         !tracking && !baseline_shift && !bold && !italic && !fill_value && !stroke_value &&
         fill.is_empty() && stroke.is_empty();
}

void TextStyleOverride::merge_patch(const TextStyleOverride& p) {
  take(font_size, p.font_size);
  take(font_family, p.font_family);
  take(font_path, p.font_path);
  take(fill_color, p.fill_color);
  take(stroke_color, p.stroke_color);
  take(stroke_width, p.stroke_width);
  take(tracking, p.tracking);
  take(baseline_shift, p.baseline_shift);
  take(bold, p.bold);
  take(italic, p.italic);
  take(fill_value, p.fill_value);
  take(stroke_value, p.stroke_value);
  fill.merge_patch(p.fill);
  stroke.merge_patch(p.stroke);
}

ColorValue TextStyleOverride::resolved_fill_value(const ColorValue& base) const {
  return resolve_paint(fill_value, fill_color, fill, base);
}

ColorValue TextStyleOverride::resolved_stroke_value(const ColorValue& base) const {
  return resolve_paint(stroke_value, stroke_color, stroke, base);
}

ColorValue apply_legacy_text_paint(const ColorValue& base, const TextPaintOverride& p) {
  ColorValue out = base;
  if (p.use_gradient) {
    if (!*p.use_gradient)
      out.style = ColorStyle::Solid;
    else
      out.style = p.gradient_type == GradientType::Radial ? ColorStyle::Radial : ColorStyle::Linear;
  } else if (p.gradient_type) {
    out.style = *p.gradient_type == GradientType::Radial ? ColorStyle::Radial : ColorStyle::Linear;
  }
  if (p.color) out.solid = *p.color;
  if (p.gradient_start) out.gradient_start = *p.gradient_start;
  if (p.gradient_end) out.gradient_end = *p.gradient_end;
  if (p.gradient_center) out.gradient_center = *p.gradient_center;
  if (p.gradient_angle) out.gradient_angle = *p.gradient_angle;
  if (p.gradient_length) out.gradient_length = *p.gradient_length;
  if (p.gradient_radius) out.gradient_radius = *p.gradient_radius;
  // Settings that move the geometry pin the end points they imply.
  if (p.gradient_center || p.gradient_angle || p.gradient_length || p.gradient_radius)
    out.migrate_legacy_gradient_geometry();
  return out;
}

// ---- TextStyleRuns -------------------------------------------------------------

TextStyleOverride TextStyleRuns::style_at(std::uint64_t index) const {
  const TextStyleOverride* s = covering(*this, index);
  return s ? *s : TextStyleOverride{};
}

void TextStyleRuns::apply_patch(std::uint64_t start, std::uint64_t end, TextStyleOverride patch) {
  drop_non_finite(patch);
  if (start >= end || patch.is_empty()) return;
  std::vector<std::uint64_t> cuts{start, end};
  for (const TextStyleRun& r : runs) {
    cuts.push_back(r.start);
    cuts.push_back(r.end);
  }
  cuts = sorted_unique(std::move(cuts));
  const std::vector<const TextStyleOverride*> before = sample_stretches(*this, cuts);

  std::vector<TextStyleRun> out;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::uint64_t c = cuts[i];
    const std::uint64_t e = cuts[i + 1];
    TextStyleOverride s = before[i] ? *before[i] : TextStyleOverride{};
    if (c < end && e > start) s.merge_patch(patch);
    if (!s.is_empty()) out.push_back(TextStyleRun{c, e, std::move(s)});
  }
  runs = std::move(out);
  normalize();
}

void TextStyleRuns::normalize(std::uint64_t limit) {
  std::vector<TextStyleRun> kept;
  kept.reserve(runs.size());
  for (TextStyleRun& r : runs) {
    const std::uint64_t s = std::min(r.start, limit);
    const std::uint64_t e = std::min(r.end, limit);
    if (s >= e || r.style.is_empty()) continue;
    kept.push_back(TextStyleRun{s, e, std::move(r.style)});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const TextStyleRun& a, const TextStyleRun& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<TextStyleRun> out;
  out.reserve(kept.size());
  for (TextStyleRun& r : kept) {
    if (out.empty()) {
      out.push_back(std::move(r));
      continue;
    }
    TextStyleRun& last = out.back();
    const std::uint64_t s = std::max(r.start, last.end);
    if (s >= r.end) continue;  // covered by an earlier run
    if (last.end >= r.start && last.style == r.style) {
      last.end = r.end;
    } else {
      r.start = s;
      out.push_back(std::move(r));
    }
  }
  runs = std::move(out);
}

void TextStyleRuns::remap_for_text_edit(std::string_view old_text, std::string_view new_text) {
  const std::vector<char32_t> o = code_points(old_text);
  const std::vector<char32_t> n = code_points(new_text);
  const std::size_t n_old = o.size();
  const std::size_t n_new = n.size();

  std::size_t p = 0;
  while (p < n_old && p < n_new && o[p] == n[p]) ++p;
  std::size_t s = 0;
  if (p < n_old) {
    while (s < n_old - p && s < n_new - p && o[n_old - 1 - s] == n[n_new - 1 - s]) ++s;
  }

  // One style pointer per old character, filled stretch by stretch; runs
  // beyond the old text are not sampled.
  std::vector<const TextStyleOverride*> old_style(n_old, nullptr);
  if (n_old > 0) {
    const std::vector<std::uint64_t> cuts = cut_points({this}, n_old);
    const std::vector<const TextStyleOverride*> sampled = sample_stretches(*this, cuts);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      const TextStyleOverride* st = sampled[i];
      std::fill(old_style.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                old_style.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1]), st);
    }
  }

  const TextStyleOverride fill_style =
      n_old == 0 ? style_at(0) : (old_style[std::min(p, n_old - 1)] ? *old_style[std::min(p, n_old - 1)]
                                                                    : TextStyleOverride{});

  std::vector<TextStyleRun> out;
  if (n_new == 0) {
    if (!fill_style.is_empty()) out.push_back(TextStyleRun{0, 1, fill_style});
    runs = std::move(out);
    return;
  }

  out.reserve(runs.size() + 2);
  std::vector<const TextStyleOverride*> new_style(n_new, nullptr);
  for (std::size_t i = 0; i < p; ++i) new_style[i] = old_style[i];
  for (std::size_t i = p; i < n_new - s; ++i) new_style[i] = &fill_style;
  for (std::size_t k = 0; k < s; ++k) new_style[n_new - s + k] = old_style[n_old - s + k];

  std::size_t i = 0;
  while (i < n_new) {
    const TextStyleOverride* st = new_style[i];
    if (st == nullptr || st->is_empty()) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n_new && new_style[j] != nullptr && (new_style[j] == st || *new_style[j] == *st)) ++j;
    out.push_back(TextStyleRun{i, j, *st});
    i = j;
  }
  runs = std::move(out);
}

TextStyleRuns Animatable<TextStyleRuns>::lerp(const TextStyleRuns& a, const TextStyleRuns& b, float t) {
  std::uint64_t n = 0;
  for (const TextStyleRun& r : a.runs) n = std::max(n, r.end);
  for (const TextStyleRun& r : b.runs) n = std::max(n, r.end);
  TextStyleRuns out;
  if (n == 0) return out;
  static const TextStyleOverride kEmpty;
  const std::vector<std::uint64_t> cuts = cut_points({&a, &b}, n);
  const std::vector<const TextStyleOverride*> in_a = sample_stretches(a, cuts);
  const std::vector<const TextStyleOverride*> in_b = sample_stretches(b, cuts);
  out.runs.reserve(cuts.size() - 1);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const TextStyleOverride* sa = in_a[i];
    const TextStyleOverride* sb = in_b[i];
    append_stretch(out.runs, cuts[i], cuts[i + 1], blend(sa ? *sa : kEmpty, sb ? *sb : kEmpty, t));
  }
  return out;
}

void hash_content(const TextStyleRuns& list, Hasher& h) noexcept {
  h.write_len(list.runs.size());
  for (const TextStyleRun& r : list.runs) {
    h.write_u64(r.start);
    h.write_u64(r.end);
    const TextStyleOverride& s = r.style;
    hash_opt_f32(h, s.font_size);
    hash_opt_text(h, s.font_family);
    hash_opt_text(h, s.font_path);
    hash_opt_color(h, s.fill_color);
    hash_opt_color(h, s.stroke_color);
    hash_opt_f32(h, s.stroke_width);
    hash_opt_f32(h, s.tracking);
    hash_opt_f32(h, s.baseline_shift);
    hash_opt_bool(h, s.bold);
    hash_opt_bool(h, s.italic);
  }
}

bool is_finite(const TextStyleOverride& s) noexcept {
  return finite_opt(s.font_size) && finite_opt(s.fill_color) && finite_opt(s.stroke_color) &&
         finite_opt(s.stroke_width) && finite_opt(s.tracking) && finite_opt(s.baseline_shift) &&
         finite_opt(s.fill_value) && finite_opt(s.stroke_value) && paint_is_finite(s.fill) &&
         paint_is_finite(s.stroke) && finite_opt(s.font_family) && finite_opt(s.font_path);
}

bool is_finite(const TextStyleRuns& list) noexcept {
  for (const TextStyleRun& r : list.runs)
    if (!is_finite(r.style)) return false;
  return true;
}

}  // namespace quorble::core
