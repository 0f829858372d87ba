#include "ui/inspector/input_bounds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "api/component_descriptors/property_paths.h"
#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::inspector {

float f32_at_or_above(double bound) {
  if (std::isnan(bound)) return std::numeric_limits<float>::quiet_NaN();
  float f = static_cast<float>(bound);
  if (static_cast<double>(f) < bound) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

float f32_at_or_below(double bound) {
  if (std::isnan(bound)) return std::numeric_limits<float>::quiet_NaN();
  float f = static_cast<float>(bound);
  if (static_cast<double>(f) > bound) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

std::optional<double> parse_typed_number(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  static constexpr std::string_view kMinusSign = "\xE2\x88\x92";
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, kMinusSign.size()) == kMinusSign) {
      s.push_back('-');
      i += kMinusSign.size();
    } else {
      s.push_back(text[i++]);
    }
  }
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  std::string_view body(s.data() + b, e - b);
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  if (body.empty()) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

int minimum_decimals_for(double min) {
  if (!(min > 0.0) || min >= 0.999999) return 0;
  int count = 0;
  double v = min;
  while (v < 0.999999 && count < 9) {
    v *= 10.0;
    ++count;
  }
  return count;
}

std::optional<std::string> tiny_value_text(double x) {
  if (x == 0.0 || !(std::abs(x) < 1e-6)) return std::nullopt;
  // Written as 1.000e-7: the exponent without padding.
  const std::string mantissa_exp = fmt::format("{:.3e}", x);
  const std::size_t e = mantissa_exp.find('e');
  int exponent = 0;
  std::string_view exp_text(mantissa_exp.data() + e + 1, mantissa_exp.size() - e - 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  return fmt::format("{}e{}", mantissa_exp.substr(0, e), exponent);
}

void configure_drag(toolkit::DragValue& drag, const InputBounds& bounds) {
  drag.min = f32_at_or_above(bounds.min);
  drag.max = f32_at_or_below(bounds.max);
  // Values outside are shown as they are; only edits are held to the range.
  drag.clamp_edits = true;
  drag.clamp_existing = false;
  drag.parser = [](std::string_view text) { return parse_typed_number(text); };
  if (bounds.integer) {
    drag.decimals = 0;
  } else if (bounds.min > 0.0 && bounds.min < 1e-9) {
    drag.formatter = [decimals = drag.decimals](double x) {
      if (auto tiny = tiny_value_text(x)) return *tiny;
      return fmt::format("{:.{}f}", x, std::clamp(decimals, 0, 12));
    };
  } else {
    drag.decimals = std::max(drag.decimals, minimum_decimals_for(bounds.min));
  }
}

namespace {

double bounds_to_shown(const DisplayMapping& mapping, double bound) {
  switch (mapping.mode) {
    case DisplayMapping::Mode::Linear: return bound * mapping.scale + mapping.offset;
    case DisplayMapping::Mode::Reciprocal: return mapping.scale / bound;
    case DisplayMapping::Mode::None: break;
  }
  return bound;
}

float bounds_clamp(float v, double lo, double hi) {
  const float flo = f32_at_or_above(lo);
  const float fhi = f32_at_or_below(hi);
  if (std::isnan(flo) || std::isnan(fhi)) return v;
  return std::clamp(v, std::min(flo, fhi), std::max(flo, fhi));
}

}  // namespace

float storage_value_from_display(const DisplayMapping& mapping, const std::optional<InputBounds>& bounds, float shown) {
  float value = shown;
  if (bounds) {
    const double a = bounds_to_shown(mapping, bounds->min);
    const double b = bounds_to_shown(mapping, bounds->max);
    double lo = a, hi = b;
    if (std::isnan(a)) {
      lo = hi = b;
    } else if (std::isnan(b)) {
      lo = hi = a;
    } else if (a > b) {
      lo = b;
      hi = a;
    }
    if (bounds->integer && mapping.mode == DisplayMapping::Mode::None) value = core::round_half_away(value);
    value = bounds_clamp(value, lo, hi);
  }
  double stored = value;
  switch (mapping.mode) {
    case DisplayMapping::Mode::Linear: stored = (static_cast<double>(value) - mapping.offset) / mapping.scale; break;
    case DisplayMapping::Mode::Reciprocal: stored = mapping.scale / static_cast<double>(value); break;
    case DisplayMapping::Mode::None: break;
  }
  float out = static_cast<float>(stored);
  if (bounds) {
    if (bounds->integer) out = core::round_half_away(out);
    out = bounds_clamp(out, bounds->min, bounds->max);
  }
  return out;
}

core::PropertyValue edited_value(const core::Composition& composition, core::EntityId layer, std::string_view path,
                                 const core::PropertyValue& value) {
  namespace cd = api::component_descriptors;
  double lo = -static_cast<double>(std::numeric_limits<float>::max());
  double hi = static_cast<double>(std::numeric_limits<float>::max());
  bool whole = false;
  if (const cd::PropertyDescriptor* descriptor = cd::component_property_descriptor(composition, layer, path)) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, cd::ConstraintBoolean>) {
            lo = 0.0, hi = 1.0, whole = true;
          } else if constexpr (std::is_same_v<C, cd::ConstraintInclusiveRange>) {
            lo = c.min, hi = c.max;
          } else if constexpr (std::is_same_v<C, cd::ConstraintIntegerRange>) {
            lo = c.min, hi = c.max, whole = true;
          } else if constexpr (std::is_same_v<C, cd::ConstraintChoice>) {
            lo = 0.0, hi = c.count == 0 ? 0.0 : static_cast<double>(c.count - 1), whole = true;
          }
        },
        descriptor->constraint);
  }
  const auto limit = [&](float v) {
    if (whole) v = core::round_half_away(v);
    return bounds_clamp(v, lo, hi);
  };
  if (const float* f = std::get_if<0>(&value)) return core::float_value(limit(*f));
  if (const core::Vec2* v = std::get_if<core::Vec2>(&value)) {
    return core::PropertyValue(core::Vec2{limit(v->x), limit(v->y)});
  }
  if (const core::Vec3* v = std::get_if<core::Vec3>(&value)) {
    return core::PropertyValue(core::Vec3{limit(v->x), limit(v->y), limit(v->z)});
  }
  return value;
}

}  // namespace quorble::ui::inspector
