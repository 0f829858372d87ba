#include "api/component_descriptors/property_paths.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "api/component_descriptors/catalogue.h"
#include "core/base/json_read.h"
#include "core/base/numeric.h"
#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/property/address.h"

namespace quorble::api::component_descriptors {

namespace {

// The property list of a component named in a path, or nothing.
const std::vector<PropertyDescriptor>* properties_of(const core::Composition& composition, core::EntityId layer,
                                                     std::string_view component) {
  if (component == "LayerTransform") {
    const EffectDescriptor* d = effect_descriptor("Transform");
    return d ? &d->properties : nullptr;
  }
  if (component == "MotionBlur") return &motion_blur_property_descriptors();
  if (component == "Content") {
    const std::optional<core::Content> content = composition.get_content_raw(layer);
    if (!content) return nullptr;
    const ContentDescriptor* d = content_descriptor(core::content_kind_key(content->kind()));
    return d ? &d->properties : nullptr;
  }
  const EffectDescriptor* d = effect_descriptor(component);
  return d ? &d->properties : nullptr;
}

const PropertyDescriptor* find_by_name(const std::vector<PropertyDescriptor>& list, std::string_view field) {
  for (const PropertyDescriptor& d : list) {
    if (d.name == field) return &d;
    for (std::string_view alias : d.aliases) {
      if (alias == field) return &d;
    }
  }
  return nullptr;
}

// Shortest round-trip digits of the value's own width, ".0" on whole
// numbers, and the exponent form ("3.4028235e38", "1e-5") from 1e16 up and
// below 1e-4: how the reasons show their bounds.
template <class F>
std::string debug_number(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  const F magnitude = std::fabs(v);
  const bool exponent_form = magnitude != F(0) && (magnitude >= F(1e16) || magnitude < F(1e-4));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v,
                                    exponent_form ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buffer, result.ptr);
  if (!exponent_form) {
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  // "e+38" -> "e38", "e-05" -> "e-5".
  const std::size_t e = s.find('e');
  std::string exponent = s.substr(e + 1);
  const bool negative = exponent[0] == '-';
  if (exponent[0] == '+' || exponent[0] == '-') exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return s.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

bool finite_color(const core::Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

bool is_finite_value(const core::PropertyValue& value) {
  struct Visitor {
    bool operator()(float v) const { return std::isfinite(v); }
    bool operator()(const std::string&) const { return true; }
    bool operator()(bool) const { return true; }
    bool operator()(std::uint32_t) const { return true; }
    bool operator()(const core::Color& c) const { return finite_color(c); }
    bool operator()(const core::Vec2& v) const { return std::isfinite(v.x) && std::isfinite(v.y); }
    bool operator()(const core::Vec3& v) const {
      return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    // The stops and the two explicit gradient points are not checked.
    bool operator()(const core::ColorValue& cv) const {
      return finite_color(cv.solid) && finite_color(cv.gradient_start) && finite_color(cv.gradient_end) &&
             std::isfinite(cv.gradient_center.x) && std::isfinite(cv.gradient_center.y) &&
             std::isfinite(cv.gradient_angle) && std::isfinite(cv.gradient_length) &&
             std::isfinite(cv.gradient_radius);
    }
  };
  return std::visit(Visitor{}, value);
}

std::optional<PropertyValidationError> check_number(double v, const PropertyConstraint& constraint) {
  struct Visitor {
    double v;
    std::optional<PropertyValidationError> operator()(const ConstraintNone&) const { return std::nullopt; }
    std::optional<PropertyValidationError> operator()(const ConstraintBoolean&) const {
      if (v == 0.0 || v == 1.0) return std::nullopt;
      return BooleanExpected{};
    }
    std::optional<PropertyValidationError> operator()(const ConstraintInclusiveRange& r) const {
      if (static_cast<double>(r.min) <= v && v <= static_cast<double>(r.max)) return std::nullopt;
      return OutsideInclusiveRange{r.min, r.max};
    }
    std::optional<PropertyValidationError> operator()(const ConstraintIntegerRange& r) const {
      if (std::trunc(v) == v && r.min <= v && v <= r.max) return std::nullopt;
      return OutsideIntegerRange{r.min, r.max};
    }
    std::optional<PropertyValidationError> operator()(const ConstraintChoice& c) const {
      if (v >= 0.0 && std::trunc(v) == v && v < static_cast<double>(c.count)) return std::nullopt;
      return InvalidChoiceIndex{c.count};
    }
  };
  return std::visit(Visitor{v}, constraint);
}

// Flags and whole numbers: as numbers, except that a flag is always a
// valid boolean and a whole number is compared as a whole number.
std::optional<PropertyValidationError> check_whole(std::uint64_t u, bool is_flag, const PropertyConstraint& constraint) {
  if (std::holds_alternative<ConstraintNone>(constraint)) return std::nullopt;
  if (std::holds_alternative<ConstraintBoolean>(constraint)) {
    if (is_flag || u < 2) return std::nullopt;
    return BooleanExpected{};
  }
  if (const auto* c = std::get_if<ConstraintChoice>(&constraint)) {
    if (u < c->count) return std::nullopt;
    return InvalidChoiceIndex{c->count};
  }
  return check_number(static_cast<double>(u), constraint);
}

}  // namespace

std::string validation_error_debug_text(const PropertyValidationError& error) {
  struct Visitor {
    std::string operator()(const NonFinite&) const { return "NonFinite"; }
    std::string operator()(const BooleanExpected&) const { return "BooleanExpected"; }
    std::string operator()(const OutsideInclusiveRange& r) const {
      return "OutsideInclusiveRange { min: " + debug_number(r.min) + ", max: " + debug_number(r.max) + " }";
    }
    std::string operator()(const OutsideIntegerRange& r) const {
      return "OutsideIntegerRange { min: " + debug_number(r.min) + ", max: " + debug_number(r.max) + " }";
    }
    std::string operator()(const InvalidChoiceIndex& c) const {
      return "InvalidChoiceIndex { count: " + std::to_string(c.count) + " }";
    }
    std::string operator()(const UnknownProperty&) const { return "UnknownProperty"; }
  };
  return std::visit(Visitor{}, error);
}

std::string ComponentPropertyValidationFailure::display_text() const {
  return "invalid value for property '" + property_path + "': " + validation_error_debug_text(reason);
}

std::string ComponentPropertyValidationFailure::debug_text() const {
  std::string out = "ComponentPropertyValidationFailure { property_path: ";
  core::append_quoted_debug_string(out, property_path);
  out += ", reason: ";
  out += validation_error_debug_text(reason);
  out += " }";
  return out;
}

const PropertyDescriptor* component_property_descriptor(const core::Composition& composition, core::EntityId layer,
                                                        std::string_view path) {
  // Scripts name an effect by its id ("blur.radius"), which the address
  // parser alone reads as a field of the layer transform. The path is first
  // put in the form the scripting layer sets, so what is checked is the
  // property that is written, whatever the spelling.
  std::string work(path);
  if (auto resolved = resolve_automation_property_path(composition, layer, path)) work = std::move(resolved->type_path);
  if (auto address = core::address_from_legacy_property_name(layer, work, composition.id)) {
    work = address->to_expression_property_path();
  }
  const std::string_view text = work;
  const std::size_t first_dot = text.find('.');
  const std::string_view component_part = first_dot == std::string_view::npos ? text : text.substr(0, first_dot);
  std::string_view field = text;
  if (first_dot != std::string_view::npos) {
    const std::string_view rest = text.substr(first_dot + 1);
    field = rest.substr(0, rest.find('.'));
  }
  std::string_view component = component_part.substr(0, component_part.find('['));
  if (component.ends_with("(effect)")) component.remove_suffix(8);

  const std::vector<PropertyDescriptor>* list = properties_of(composition, layer, component);
  if (list == nullptr) return nullptr;
  if (const PropertyDescriptor* d = find_by_name(*list, field)) return d;
  if (field.size() >= 2 && (field.ends_with("_x") || field.ends_with("_y") || field.ends_with("_z"))) {
    const std::string_view base = field.substr(0, field.size() - 2);
    for (const PropertyDescriptor& d : *list) {
      if (d.editor.kind == PropertyEditorKind::Vector && d.name == base) return &d;
    }
  }
  return nullptr;
}

tl::expected<ResolvedAutomationPropertyPath, ComponentPropertyValidationFailure> resolve_automation_property_path(
    const core::Composition& composition, core::EntityId layer, std::string_view path) {
  const ResolvedAutomationPropertyPath unchanged{std::string(path), std::string(path), false};
  const auto unknown = [&] {
    return tl::unexpected(ComponentPropertyValidationFailure{std::string(path), UnknownProperty{}});
  };
  const std::size_t dot = path.find('.');
  if (dot == std::string_view::npos) return unchanged;
  const std::string_view component_part = path.substr(0, dot);
  const std::string_view rest = path.substr(dot + 1);
  const std::size_t channel_dot = rest.find('.');
  const std::string_view field = rest.substr(0, channel_dot);
  const std::string_view channel = channel_dot == std::string_view::npos ? std::string_view{} : rest.substr(channel_dot + 1);
  const std::string channel_suffix = channel.empty() ? std::string() : "." + std::string(channel);
  const std::size_t bracket = component_part.find('[');
  const std::string_view component = component_part.substr(0, bracket);
  const std::string_view index_part = bracket == std::string_view::npos ? std::string_view{} : component_part.substr(bracket);
  if (component.empty()) return unchanged;

  const std::vector<PropertyDescriptor>* list = nullptr;
  std::string_view id_form;
  std::string_view type_form;
  if (component == "Content") {
    const std::optional<core::Content> content = composition.get_content_raw(layer);
    if (!content) return unknown();
    const ContentDescriptor* d = content_descriptor(core::content_kind_key(content->kind()));
    if (d == nullptr) return unknown();
    list = &d->properties;
    id_form = "Content";
    type_form = "Content";
  } else {
    const EffectDescriptor* d = effect_descriptor(component);
    if (d == nullptr) return unchanged;
    list = &d->properties;
    id_form = d->id;
    type_form = d->type_name;
  }
  const PropertyDescriptor* property = find_by_name(*list, field);
  if (property == nullptr) return unknown();
  ResolvedAutomationPropertyPath out;
  out.canonical_path = fmt::format("{}{}.{}{}", id_form, index_part, property->name, channel_suffix);
  out.type_path = fmt::format("{}{}.{}{}", type_form, index_part, property->name, channel_suffix);
  out.changed = out.canonical_path != path;
  return out;
}

tl::expected<void, ComponentPropertyValidationFailure> validate_component_property_value(
    const core::Composition& composition, core::EntityId layer, std::string_view path,
    const core::PropertyValue& value) {
  const auto fail = [&](PropertyValidationError reason) {
    return tl::unexpected(ComponentPropertyValidationFailure{std::string(path), reason});
  };
  if (!is_finite_value(value)) return fail(NonFinite{});
  const PropertyDescriptor* d = component_property_descriptor(composition, layer, path);
  if (d == nullptr) return {};
  std::optional<PropertyValidationError> reason;
  if (const float* f = std::get_if<float>(&value)) {
    reason = check_number(*f, d->constraint);
  } else if (const auto* v2 = std::get_if<core::Vec2>(&value)) {
    reason = check_number(v2->x, d->constraint);
    if (!reason) reason = check_number(v2->y, d->constraint);
  } else if (const auto* v3 = std::get_if<core::Vec3>(&value)) {
    reason = check_number(v3->x, d->constraint);
    if (!reason) reason = check_number(v3->y, d->constraint);
    if (!reason) reason = check_number(v3->z, d->constraint);
  } else if (const bool* b = std::get_if<bool>(&value)) {
    reason = check_whole(*b ? 1 : 0, true, d->constraint);
  } else if (const auto* u = std::get_if<std::uint32_t>(&value)) {
    reason = check_whole(*u, false, d->constraint);
  }
  if (reason) return fail(*reason);
  return {};
}

}  // namespace quorble::api::component_descriptors
