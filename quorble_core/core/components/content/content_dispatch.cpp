// By-name operations, keyframes, metadata, evaluated values and hashes of a
// content: the null kind answers with nothing (or false) and changes
// nothing; every other kind hands the call, name and arguments unchanged, to
// its record's own operations, which its field list derives. Numbers that
// are not finite are refused here, before any record sees them.

#include <array>
#include <cmath>

#include "core/components/content/content.h"
#include "core/components/content/content_visit.h"

namespace quorble::core {

namespace {

// The operation table of each kind (none for the null kind), gathered once.
const ComponentOpsTable* table_of(ContentKind kind) {
  static const auto tables = [] {
    std::array<const ComponentOpsTable*, kContentKindCount> out{};
    for (std::size_t i = 0; i < kContentKindCount; ++i) {
      out[i] = content_detail::visit_content_kind(
          static_cast<ContentKind>(i), [](auto type) -> const ComponentOpsTable* {
            using K = typename decltype(type)::type;
            if constexpr (std::is_same_v<K, NullContent>) {
              return nullptr;
            } else {
              return &component_ops<K>().table;
            }
          });
    }
    return out;
  }();
  return tables[static_cast<std::size_t>(kind)];
}

// Calls fn(record, ops) unless the content is null, in which case `none`
// is the answer.
template <class C, class T, class Fn>
T with_record(C& content, T none, Fn&& fn) {
  const ComponentOpsTable* table = table_of(content.kind());
  if (table == nullptr) return none;
  auto* record = content.record();
  return fn(record, AnyComponentOps{*table});
}

template <class C, class Fn>
void with_record(C& content, Fn&& fn) {
  const ComponentOpsTable* table = table_of(content.kind());
  if (table == nullptr) return;
  auto* record = content.record();
  fn(record, AnyComponentOps{*table});
}

bool is_finite_keyframe(const Keyframe& k) {
  if (!std::isfinite(k.time) || !std::isfinite(k.value)) return false;
  if (!std::isfinite(k.ease_in.x) || !std::isfinite(k.ease_in.y)) return false;
  if (!std::isfinite(k.ease_out.x) || !std::isfinite(k.ease_out.y)) return false;
  return !k.color_value || Animatable<ColorValue>::is_finite(*k.color_value);
}

}  // namespace

// ---- keyframes and metadata -----------------------------------------------------------

std::optional<std::vector<Keyframe>> Content::get_keyframes(std::string_view name) const {
  return with_record(*this, std::optional<std::vector<Keyframe>>{},
                     [&](const auto& r, const auto& ops) { return ops.get_keyframes(r, name); });
}

bool Content::has_keyframes(std::string_view name) const {
  return with_record(*this, false,
                     [&](const auto& r, const auto& ops) { return ops.has_keyframes(r, name); });
}

void Content::apply_keyframe(std::string_view name, const Keyframe& keyframe) {
  if (!is_finite_keyframe(keyframe)) return;
  with_record(*this, [&](auto& r, const auto& ops) { ops.apply_keyframe(r, name, keyframe); });
}

void Content::remove_keyframe(std::string_view name, double time) {
  with_record(*this, [&](auto& r, const auto& ops) { ops.remove_keyframe(r, name, time); });
}

void Content::shift_keyframes(std::string_view name, double offset) {
  if (!std::isfinite(offset)) return;
  with_record(*this, [&](auto& r, const auto& ops) { ops.shift_keyframes(r, name, offset); });
}

std::optional<PropertyMetadata> Content::get_property_metadata(std::string_view name) const {
  return with_record(*this, std::optional<PropertyMetadata>{}, [&](const auto& r, const auto& ops) {
    return ops.get_property_metadata(r, name);
  });
}

// ---- evaluated values --------------------------------------------------------------------

void Content::apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time) {
  content_detail::visit_content(*this, [&](auto& r) { r.apply_cached_values(layer, ctx, time); });
}

std::uint64_t Content::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx,
                                                       EntityId layer, double time) const {
  Hasher hasher;
  hasher.write_u64(static_cast<std::uint64_t>(kind_index()));
  content_detail::visit_content(
      *this, [&](const auto& r) { r.compute_evaluated_hash_with_ctx(ctx, layer, hasher, time); });
  return hasher.finish();
}

// ---- property access by name ---------------------------------------------------------------

std::optional<float> Content::get_property(std::string_view name) const {
  return with_record(*this, std::optional<float>{},
                     [&](const auto& r, const auto& ops) { return ops.get_property(r, name); });
}

std::optional<bool> Content::get_property_bool(std::string_view name) const {
  return with_record(*this, std::optional<bool>{}, [&](const auto& r, const auto& ops) {
    return ops.get_property_bool(r, name);
  });
}

std::optional<std::string> Content::get_property_string(std::string_view name) const {
  return with_record(*this, std::optional<std::string>{}, [&](const auto& r, const auto& ops) {
    return ops.get_property_string(r, name);
  });
}

void Content::set_base_f32(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  with_record(*this, [&](auto& r, const auto& ops) { ops.set_base_f32(r, name, value); });
}

void Content::set_base_u32(std::string_view name, std::uint32_t value) {
  with_record(*this, [&](auto& r, const auto& ops) { ops.set_base_u32(r, name, value); });
}

void Content::set_base_bool(std::string_view name, bool value) {
  with_record(*this, [&](auto& r, const auto& ops) { ops.set_base_bool(r, name, value); });
}

void Content::set_base_string(std::string_view name, std::string value) {
  with_record(*this,
              [&](auto& r, const auto& ops) { ops.set_base_string(r, name, std::move(value)); });
}

bool Content::set_property_expression(std::string_view name, std::optional<std::string> text) {
  return with_record(*this, false, [&](auto& r, const auto& ops) {
    return ops.set_property_expression(r, name, std::move(text));
  });
}

std::optional<PropertyValue> Content::get_property_unified(std::string_view name) const {
  if (kind_ == ContentKind::Null) return std::nullopt;
  // The order decides what a name reads as: a flag, integer or enum is a
  // number first, and a compound value named with a channel suffix is that
  // channel's number.
  if (auto v = get_property(name)) return float_value(*v);
  if (auto v = get_property_bool(name)) return bool_value(*v);
  if (auto v = get_property_string(name)) return string_value(std::move(*v));
  std::optional<PropertyValue> out;
  if (view_property_color(name, [&](const Property<Color>& p) {
        out.emplace(std::in_place_index<3>, p.base());
      }))
    return out;
  if (view_property_color_value(name, [&](const Property<ColorValue>& p) {
        out.emplace(std::in_place_index<4>, p.base());
      }))
    return out;
  if (view_property_vec2(name, [&](const Property<Vec2>& p) {
        out.emplace(std::in_place_index<5>, p.base());
      }))
    return out;
  if (view_property_u32(name,
                        [&](const Property<std::uint32_t>& p) { out = u32_value(p.base()); }))
    return out;
  return std::nullopt;
}

// ---- typed views and accessors -----------------------------------------------------------------

bool Content::view_property_f32(std::string_view name,
                                FunctionRef<void(const Property<float>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_f32(r, name, fn);
  });
}

bool Content::access_property_f32(std::string_view name, FunctionRef<void(Property<float>&)> fn) {
  return with_record(*this, false, [&](auto& r, const auto& ops) {
    return ops.access_property_f32(r, name, fn);
  });
}

bool Content::view_property_u32(std::string_view name,
                                FunctionRef<void(const Property<std::uint32_t>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_u32(r, name, fn);
  });
}

bool Content::view_property_bool(std::string_view name,
                                 FunctionRef<void(const Property<bool>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_bool(r, name, fn);
  });
}

bool Content::view_property_vec2(std::string_view name,
                                 FunctionRef<void(const Property<Vec2>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_vec2(r, name, fn);
  });
}

bool Content::view_property_color(std::string_view name,
                                  FunctionRef<void(const Property<Color>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_color(r, name, fn);
  });
}

bool Content::view_property_color_value(std::string_view name,
                                        FunctionRef<void(const Property<ColorValue>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_color_value(r, name, fn);
  });
}

bool Content::view_property_string(std::string_view name,
                                   FunctionRef<void(const Property<std::string>&)> fn) const {
  return with_record(*this, false, [&](const auto& r, const auto& ops) {
    return ops.view_property_string(r, name, fn);
  });
}

}  // namespace quorble::core
