#pragma once

// The field list of a component kind: the one place that names its
// animatable fields. By-name reads and writes, per-channel views and
// accessors, keyframe operations, metadata, evaluation, hashing and JSON
// reading and writing are all derived from it (component_ops.h for callers,
// field_ops_impl.h and field_json_impl.h for the one .cpp that instantiates
// a kind).
//
// How: the list becomes a table of plain descriptors (FieldInfo: name,
// metadata, the member's byte offset and the operations of its value type),
// and every operation is one loop over that table written once
// (field_ops.cpp), with the per-value-type work done once per value type
// (field_value_ops.h). Nothing is expanded per kind and field but the table
// itself, which keeps compile time growing with value types and operations
// rather than with kinds x fields x operations.
//
// Declaring a kind (header, light: include this file and property.h):
//
//   struct MotionBlurComponent {
//     static constexpr std::string_view kTypeName = "MotionBlurComponent";
//     Property<bool> is_enabled{true};
//     std::string display_name;
//     Property<std::uint32_t> samples{16u};
//     Property<float> shutter_angle{180.0f};
//
//     static constexpr auto fields() {
//       using K = MotionBlurComponent;
//       return std::make_tuple(
//           field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
//           field("display_name", &K::display_name, {.by_name = false}),
//           field("samples", &K::samples, {.default_value = 8.0f}),
//           field("shutter_angle", &K::shutter_angle, {.default_value = 180.0f}));
//     }
//     // Optional: the value a JSON read starts from when it differs from
//     // the default-constructed one (keys absent from a stored object keep
//     // these values).
//     static MotionBlurComponent json_defaults();
//   };
//   QUORBLE_DECLARE_COMPONENT_OPS(MotionBlurComponent);   // component_ops.h
//
// and in the kind's own .cpp (the only file that pays for the templates):
//
//   #include "core/component/field_ops_impl.h"
//   #include "core/component/field_json_impl.h"   // if it has a JSON form
//   QUORBLE_DEFINE_COMPONENT_OPS(MotionBlurComponent);
//   JsonResult<MotionBlurComponent> read_motion_blur_json(const Json& v) {
//     return read_component_json<MotionBlurComponent>(v);
//   }
//
// Callers then use component_ops<MotionBlurComponent>().get_property(mb,
// "samples") and the other entries of ComponentOps, or the generic helpers
// of component_ops.h.
//
// Notes for kind authors (content, effects, transform, mask):
// - Fields are tried in declaration order; the first field whose name the
//   requested name matches (type prefix, channel suffix: property_name.h)
//   decides. Put fields in the order the kind's stored form and scripts
//   expect.
// - A member is a Property<T> (any animatable T) or a plain std::string
//   (a text field). Other members may exist in the kind without being
//   listed; list them only if they belong to its JSON form, with
//   {.by_name = false} so no by-name operation sees them.
// - `default_value` is the number metadata reports (colours report 0.0).
// - `keyframes_only` marks a field that evaluation and hashing read from its
//   keyframes at the exact time and that keeps its keyframes when frozen.
// - A field named "is_enabled" is reached by the keyframe and metadata
//   operations only through that exact text.
// - Enum options in metadata come from EnumInfo<E>::kNames.
// - `row` is the field's inspector descriptor (property_info.h, built with
//   prop_row::...); kPropertyInfos<K> lists them, named after their fields,
//   for every by-name field but "is_enabled". A field without one is a
//   hidden row without a label.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/component_macros/property_info.h"

namespace quorble::core {

struct FieldMeta {
  float default_value = 0.0f;
  // Seen by by-name operations (false for labels and other stored-only
  // members).
  bool by_name = true;
  // Part of the kind's JSON form.
  bool json = true;
  // Evaluated from its own keyframes alone at the exact time (no expression,
  // no frame snapping) and frozen with its keyframes kept: a choice or shape
  // that is never blended and that the expression engine cannot produce.
  bool keyframes_only = false;
  // How the inspector shows the field; the name is filled in from the field.
  ComponentPropertyInfo row{};
};

template <class Kind, class Member>
struct FieldDesc {
  using kind_type = Kind;
  using member_type = Member;
  std::string_view name;
  Member Kind::*member;
  FieldMeta meta;
};

template <class Kind, class Member>
constexpr FieldDesc<Kind, Member> field(std::string_view name, Member Kind::*member,
                                        FieldMeta meta = {}) {
  return {name, member, meta};
}

struct FieldValueOps;  // field_value_ops.h

// One field of a kind's table: what the list declared, where the member
// lives in the record and what its value type can do.
struct FieldInfo {
  std::string_view name;
  // Byte offset of the member in the record.
  std::size_t offset = 0;
  const FieldValueOps* ops = nullptr;
  FieldMeta meta;
};

// A kind's table (field_ops_impl.h builds it from the list once per kind).
struct FieldList {
  std::string_view type_name;
  std::span<const FieldInfo> fields;
};

namespace field_detail {

// The position of the first field that repeats an earlier field's name or
// member, if any: each field is listed once, or by-name lookups and the
// stored form would silently see only one of the two entries.
template <class K>
constexpr std::optional<std::size_t> first_repeated_field() {
  return std::apply(
      [](const auto&... d) -> std::optional<std::size_t> {
        constexpr std::size_t n = sizeof...(d);
        const std::array<std::string_view, n> names{d.name...};
        std::optional<std::size_t> out;
        std::size_t i = 0;
        auto check = [&](const auto& di) {
          std::size_t j = 0;
          auto same = [&](const auto& dj) {
            if (j < i && !out) {
              bool same_member = false;
              if constexpr (std::is_same_v<decltype(di.member), decltype(dj.member)>) {
                same_member = di.member == dj.member;
              }
              if (same_member || names[i] == names[j]) out = i;
            }
            ++j;
          };
          (same(d), ...);
          ++i;
        };
        (check(d), ...);
        (void)check;
        return out;
      },
      K::fields());
}

template <class Desc>
constexpr bool has_descriptor(const Desc& d) {
  return d.meta.by_name && d.name != "is_enabled";
}

template <class K>
constexpr auto property_infos_of() {
  constexpr auto fields = K::fields();
  constexpr std::size_t count = std::apply(
      [](const auto&... d) { return (std::size_t{0} + ... + (has_descriptor(d) ? 1u : 0u)); },
      fields);
  std::array<ComponentPropertyInfo, count> out{};
  std::size_t i = 0;
  std::apply(
      [&](const auto&... d) {
        ((has_descriptor(d) ? void(out[i++] = d.meta.row.named(d.name)) : void()), ...);
      },
      fields);
  return out;
}
}  // namespace field_detail

// The inspector descriptors of a kind, in field order (see the notes above).
template <class K>
inline constexpr auto kPropertyInfos = field_detail::property_infos_of<K>();

}  // namespace quorble::core
