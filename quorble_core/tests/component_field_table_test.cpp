#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/component/field_ops_impl.h"
#include "core/components/content/content_visit.h"
#include "core/components/effect/effect_visit.h"
#include "core/components/motion_blur.h"

namespace quorble::core {

namespace {

// Kinds whose lists repeat a field, the way a slip of the pen would.
struct NameTwice {
  Property<float> amount{0.0f};
  Property<float> other{0.0f};
  Property<bool> flag{false};
  static constexpr auto fields() {
    using K = NameTwice;
    return std::make_tuple(field("amount", &K::amount), field("flag", &K::flag),
                           field("amount", &K::other));
  }
};

struct MemberTwice {
  Property<float> amount{0.0f};
  std::string label;
  static constexpr auto fields() {
    using K = MemberTwice;
    return std::make_tuple(field("label", &K::label, {.by_name = false}),
                           field("amount", &K::amount), field("strength", &K::amount));
  }
};

struct EachOnce {
  Property<float> amount{0.0f};
  Property<float> strength{0.0f};
  std::string label;
  static constexpr auto fields() {
    using K = EachOnce;
    return std::make_tuple(field("amount", &K::amount), field("strength", &K::strength),
                           field("label", &K::label));
  }
};

TEST(FieldTable, AFieldListedTwiceIsFound) {
  EXPECT_EQ(field_detail::first_repeated_field<NameTwice>(), std::optional<std::size_t>(2));
  EXPECT_EQ(field_detail::first_repeated_field<MemberTwice>(), std::optional<std::size_t>(2));
  EXPECT_EQ(field_detail::first_repeated_field<EachOnce>(), std::nullopt);
  // Every table is checked when it is built; the real kinds pass.
  static_assert(!field_detail::first_repeated_field<MotionBlurComponent>());
}

// The table a kind's operations use against the kind's own list and record:
// same fields in the same order, each descriptor's offset landing on its
// member and its value operations those of the member's type. The list is
// read per kind into plain rows and compared in one loop, so the checks are
// compiled once rather than per kind and field.
struct ListedField {
  std::string_view name;
  std::ptrdiff_t offset = 0;
  const FieldValueOps* ops = nullptr;
  FieldMeta meta;
};

void expect_table_matches_list(std::string_view kind, std::string_view type_name,
                               const FieldList& table, const std::vector<ListedField>& listed) {
  ASSERT_EQ(table.fields.size(), listed.size()) << kind;
  EXPECT_EQ(table.type_name, type_name);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const FieldInfo& f = table.fields[i];
    const ListedField& d = listed[i];
    EXPECT_EQ(f.name, d.name) << kind;
    EXPECT_EQ(static_cast<std::ptrdiff_t>(f.offset), d.offset) << kind << "." << d.name;
    EXPECT_EQ(f.ops, d.ops) << kind << "." << d.name;
    EXPECT_EQ(f.meta.by_name, d.meta.by_name) << kind << "." << d.name;
    EXPECT_EQ(f.meta.json, d.meta.json) << kind << "." << d.name;
    EXPECT_EQ(f.meta.keyframes_only, d.meta.keyframes_only) << kind << "." << d.name;
  }
}

template <class K>
void expect_table_matches_record(std::string_view kind) {
  K record{};
  const char* base = reinterpret_cast<const char*>(&record);
  std::vector<ListedField> listed;
  std::apply(
      [&](const auto&... d) {
        (listed.push_back(
             {d.name, reinterpret_cast<const char*>(&(record.*d.member)) - base,
              &field_ops::field_value_ops<
                  typename std::remove_cvref_t<decltype(d)>::member_type>(),
              d.meta}),
         ...);
      },
      K::fields());
  expect_table_matches_list(kind, K::kTypeName, *component_ops<K>().table.fields, listed);
}

TEST(FieldTable, EveryKindsTableIsInStepWithItsRecord) {
  expect_table_matches_record<MotionBlurComponent>("MotionBlurComponent");
  for (std::size_t i = 0; i < kContentKindCount; ++i) {
    content_detail::visit_content_kind(static_cast<ContentKind>(i), [](auto type) {
      using K = typename decltype(type)::type;
      if constexpr (requires { K::fields(); }) expect_table_matches_record<K>(K::kTypeName);
    });
  }
  for (std::size_t i = 0; i < kEffectKindCount; ++i) {
    visit_effect_kind(static_cast<EffectKind>(i), [](auto type) {
      using K = typename decltype(type)::type;
      // The transform's vectors have operations of their own, not a table.
      if constexpr (!std::is_same_v<K, TransformEffect>) {
        expect_table_matches_record<K>(K::kTypeName);
      }
    });
  }
}

}  // namespace

}  // namespace quorble::core
