// The three by-name lookups of a content (float view, u32 view, float
// access) and the metadata that routes evaluation to them, held against the
// per-kind field tables: every field of every kind, in every name form.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/layer_component.h"
#include "core/types/color.h"

namespace quorble::core {
namespace {

// The value class of a field, as the tables give it.
enum class Cls : char {
  F = 'F',  // f32: direct
  B = 'B',  // bool: scalar
  U = 'U',  // u32: scalar, the integer view's own field
  E = 'E',  // enumeration: scalar
  V = 'V',  // 2-D vector: channel
  C = 'C',  // Color: channel
  P = 'P',  // ColorValue: channel
  T = 'T',  // text: zero
  O = 'O',  // PathStack, Path, TextStyleRuns: zero
  S = 'S',  // ShapeType: zero (an enum in metadata without a number form)
};

struct FieldRow {
  std::string_view name;
  Cls cls;
};

struct KindTable {
  ContentKind kind;
  std::string_view type_name;
  std::vector<FieldRow> fields;
};

using enum Cls;

const std::vector<KindTable>& tables() {
  static const std::vector<KindTable> kTables = {
      {ContentKind::Shape,
       "ShapeContent",
       {{"shape_type", S},           {"paths", O},
        {"width", F},                {"height", F},
        {"separate_size", B},        {"lock_size", B},
        {"fill_color", P},           {"fill_use_gradient", B},
        {"fill_gradient_type", E},   {"fill_gradient_start", C},
        {"fill_gradient_end", C},    {"fill_gradient_center", V},
        {"fill_gradient_angle", F},  {"fill_gradient_length", F},
        {"fill_gradient_radius", F}, {"stroke_color", P},
        {"stroke_use_gradient", B},  {"stroke_gradient_type", E},
        {"stroke_gradient_start", C}, {"stroke_gradient_end", C},
        {"stroke_gradient_center", V}, {"stroke_gradient_angle", F},
        {"stroke_gradient_length", F}, {"stroke_gradient_radius", F},
        {"stroke_width", F},         {"stroke_taper_start", F},
        {"stroke_taper_end", F},     {"stroke_line_cap", E},
        {"stroke_line_join", E},     {"trim_start", F},
        {"trim_end", F},             {"path_offset", F},
        {"roundness", F},            {"stroke_over_fill", B},
        {"points", F},               {"inner_radius", F},
        {"stroke_dash_length", F},   {"stroke_gap_length", F},
        {"stroke_dash_offset", F}}},
      {ContentKind::Path,
       "PathContent",
       {{"paths", O},                {"path_data", T},
        {"fill_color", P},           {"fill_use_gradient", B},
        {"fill_gradient_type", E},   {"fill_gradient_start", C},
        {"fill_gradient_end", C},    {"fill_gradient_center", V},
        {"fill_gradient_angle", F},  {"fill_gradient_length", F},
        {"fill_gradient_radius", F}, {"stroke_color", P},
        {"stroke_use_gradient", B},  {"stroke_gradient_type", E},
        {"stroke_gradient_start", C}, {"stroke_gradient_end", C},
        {"stroke_gradient_center", V}, {"stroke_gradient_angle", F},
        {"stroke_gradient_length", F}, {"stroke_gradient_radius", F},
        {"stroke_width", F},         {"stroke_taper_start", F},
        {"stroke_taper_end", F},     {"stroke_line_cap", E},
        {"stroke_line_join", E},     {"trim_start", F},
        {"trim_end", F},             {"path_offset", F},
        {"stroke_dash_length", F},   {"stroke_gap_length", F},
        {"stroke_dash_offset", F},   {"closed", B},
        {"stroke_over_fill", B}}},
      {ContentKind::Solid,
       "SolidContent",
       {{"solid_width", F}, {"solid_height", F}, {"fill_color", P}}},
      {ContentKind::Text,
       "TextContent",
       {{"text", T},                 {"font_size", F},
        {"font_family", T},          {"bold", B},
        {"italic", B},               {"fill_color", P},
        {"fill_use_gradient", B},    {"fill_gradient_type", E},
        {"fill_gradient_start", C},  {"fill_gradient_end", C},
        {"fill_gradient_center", V}, {"fill_gradient_angle", F},
        {"fill_gradient_length", F}, {"fill_gradient_radius", F},
        {"gradient_scope", E},       {"stroke_color", P},
        {"stroke_use_gradient", B},  {"stroke_gradient_type", E},
        {"stroke_gradient_start", C}, {"stroke_gradient_end", C},
        {"stroke_gradient_center", V}, {"stroke_gradient_angle", F},
        {"stroke_gradient_length", F}, {"stroke_gradient_radius", F},
        {"stroke_width", F},         {"stroke_over_fill", B},
        {"align", E},                {"line_height", F},
        {"kerning", B},              {"tracking", F},
        {"baseline_shift", F},       {"layout_mode", E},
        {"vertical_align", E},       {"font_path", T},
        {"style_runs", O},           {"content_offset", V},
        {"text_path", O},            {"reverse_path", B},
        {"perpendicular_to_path", B}, {"force_alignment", B},
        {"first_margin", F},         {"last_margin", F}}},
      {ContentKind::Image, "ImageContent", {{"asset_id", T}, {"fit_mode", E}}},
      {ContentKind::Video,
       "VideoContent",
       {{"asset_id", T},
        {"playback_speed", F},
        {"start_offset", F},
        {"volume", F},
        {"loop_enabled", B}}},
      {ContentKind::Audio,
       "AudioContent",
       {{"asset_id", T},
        {"volume", F},
        {"start_offset", F},
        {"loop_enabled", B},
        {"muted", B},
        {"pan", F}}},
      {ContentKind::Particle,
       "ParticleContent",
       {{"source_type", U},      {"source_layer", T},    {"birth_rate", F},
        {"longevity", F},        {"velocity", F},        {"velocity_random", F},
        {"direction", F},        {"direction_spread", F}, {"gravity", F},
        {"size_start", F},       {"size_end", F},        {"size_random", F},
        {"color_start", P},      {"color_end", P},       {"opacity_fade_in", F},
        {"opacity_fade_out", F}, {"emitter_x", F},       {"emitter_y", F},
        {"emitter_size", V},     {"time_offset", F},     {"shape", E},
        {"seed", U}}},
      {ContentKind::Adjustment,
       "AdjustmentContent",
       {{"composite_original", F}, {"affected_layer_count", U}}},
      {ContentKind::Precomposition,
       "PrecompositionContent",
       {{"composition_id", U},
        {"width", F},
        {"height", F},
        {"time_offset", F},
        {"time_stretch", F},
        {"loop_enabled", B},
        {"collapse_transformations", B},
        {"volume", F}}},
      {ContentKind::Null, "NullContent", {}},
  };
  return kTables;
}

// The name forms every field is asked under.
enum class Form { Bare, Prefixed, DotX, UnderA, UpperR, ContentPrefix };
constexpr std::array kForms = {Form::Bare,   Form::Prefixed, Form::DotX,
                               Form::UnderA, Form::UpperR,   Form::ContentPrefix};

std::string name_in(Form form, std::string_view type_name, std::string_view field) {
  std::string n(field);
  switch (form) {
    case Form::Bare: return n;
    case Form::Prefixed: return std::string(type_name) + "." + n;
    case Form::DotX: return n + ".x";
    case Form::UnderA: return n + "_a";
    case Form::UpperR: return n + ".R";
    case Form::ContentPrefix: return "Content." + n;
  }
  return n;
}

bool reaches_field(Form form) {
  return form != Form::UpperR && form != Form::ContentPrefix;
}

// Gives every field of the content a distinctive base value: f32 fields
// 2.5 plus their position (so the u32 view rounds half away from zero),
// flags set, integers 7 plus their position, enumerations their second
// variant, colours (0.125, 0.25, 0.375, 0.5), vectors (0.625, 0.75).
void fill_values(Content& c, const KindTable& table) {
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const std::string n(table.fields[i].name);
    switch (table.fields[i].cls) {
      case F: c.set_base_f32(n, 2.5f + float(i)); break;
      case B: c.set_base_bool(n, true); break;
      case U: c.set_base_u32(n, 7u + std::uint32_t(i)); break;
      case E: c.set_base_u32(n, 1u); break;
      case C:
      case P:
        c.set_base_f32(n + ".r", 0.125f);
        c.set_base_f32(n + ".g", 0.25f);
        c.set_base_f32(n + ".b", 0.375f);
        c.set_base_f32(n + ".a", 0.5f);
        break;
      case V:
        c.set_base_f32(n + ".x", 0.625f);
        c.set_base_f32(n + ".y", 0.75f);
        break;
      default: break;
    }
  }
}

// What the float view presents for a class and form: a number, or nothing.
std::optional<float> expected_f32(Cls cls, Form form, std::size_t i) {
  if (!reaches_field(form)) return std::nullopt;
  const bool suffixed = form == Form::DotX || form == Form::UnderA;
  switch (cls) {
    case F: return 2.5f + float(i);
    case B: return 1.0f;
    case U: return float(7 + i);
    case E: return 1.0f;
    case V:
      if (!suffixed) return std::nullopt;
      return 0.625f;  // x and a both select the x component
    case C:
      if (form != Form::UnderA) return std::nullopt;  // no suffix, or x: nothing
      return 0.5f;
    case P:
      if (!suffixed) return std::nullopt;
      return form == Form::UnderA ? 0.5f : 0.125f;  // x reads red
    case T:
    case O:
    case S:
      if (!suffixed) return std::nullopt;
      return 0.0f;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> expected_u32(Cls cls, Form form, std::size_t i) {
  if (!reaches_field(form)) return std::nullopt;
  switch (cls) {
    case F: return std::uint32_t(3 + i);  // 2.5 + i rounds half away from zero
    case B: return 1u;
    case U: return std::uint32_t(7 + i);
    case E: return 1u;
    default: return std::nullopt;  // stops the lookup
  }
}

// What the float access edits: the field whole, or one channel (the letter
// answered), or nothing.
std::optional<char> expected_access(Cls cls, Form form) {
  if (!reaches_field(form)) return std::nullopt;
  switch (cls) {
    case F: return 'f';
    case C:
    case P: return form == Form::UnderA ? 'a' : 'r';
    case V:
      if (form == Form::DotX) return 'x';
      return std::nullopt;  // a bare vector name and "_a" select no channel
    default: return std::nullopt;
  }
}

std::optional<PropertyValueType> expected_metadata(Cls cls, Form form) {
  if (!reaches_field(form)) return std::nullopt;
  if (form != Form::Bare) return PropertyValueType::Float;
  switch (cls) {
    case F: return PropertyValueType::Float;
    case B: return PropertyValueType::Bool;
    case U:
    case E:
    case S: return PropertyValueType::Enum;
    case V: return PropertyValueType::Vec2;
    case C: return PropertyValueType::Color;
    case P: return PropertyValueType::ColorValue;
    case T: return PropertyValueType::String;
    case O: return PropertyValueType::Other;
  }
  return std::nullopt;
}

TEST(ContentPropertyViews, TablesMatchTheKindsFieldOrder) {
  std::size_t total = 0;
  std::array<int, 128> per_class{};
  for (const KindTable& t : tables()) {
    const auto infos = content_property_infos(t.kind);
    ASSERT_EQ(infos.size(), t.fields.size()) << t.type_name;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      EXPECT_EQ(infos[i].name, t.fields[i].name) << t.type_name << " #" << i;
      ++per_class[static_cast<unsigned char>(t.fields[i].cls)];
    }
    total += t.fields.size();
  }
  EXPECT_EQ(total, 162u);
  EXPECT_EQ(per_class['F'], 77);
  EXPECT_EQ(per_class['B'], 23);
  EXPECT_EQ(per_class['U'], 4);
  EXPECT_EQ(per_class['E'], 16);
  EXPECT_EQ(per_class['C'], 12);
  EXPECT_EQ(per_class['P'], 9);
  EXPECT_EQ(per_class['V'], 8);
  EXPECT_EQ(per_class['T'] + per_class['O'] + per_class['S'], 13);
}

// Every field, every name form, the three lookups and the metadata; the
// tallies are the tables' totals.
TEST(ContentPropertyViews, EveryFieldInEveryNameForm) {
  int u32_float = 0, u32_bool = 0, u32_int = 0, u32_enum = 0, u32_stop = 0;
  int access_whole = 0, access_channel = 0, access_never = 0;
  for (const KindTable& t : tables()) {
    Content c = Content::create_default(t.kind);
    fill_values(c, t);
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      const FieldRow& row = t.fields[i];
      for (Form form : kForms) {
        const std::string n = name_in(form, t.type_name, row.name);
        SCOPED_TRACE(std::string(t.type_name) + " " + n);

        // Float view.
        int runs = 0;
        std::optional<float> seen;
        const Property<float>* seen_at = nullptr;
        c.view_property_f32(n, [&](const Property<float>& p) {
          ++runs;
          seen = p.base();
          seen_at = &p;
        });
        EXPECT_LE(runs, 1);
        EXPECT_EQ(seen, expected_f32(row.cls, form, i));

        // U32 view.
        runs = 0;
        std::optional<std::uint32_t> seen_u;
        c.view_property_u32(n, [&](const Property<std::uint32_t>& p) {
          ++runs;
          seen_u = p.base();
        });
        EXPECT_LE(runs, 1);
        EXPECT_EQ(seen_u, expected_u32(row.cls, form, i));

        // Float access: an edit that leaves the property unchanged, so
        // every form sees the same record.
        runs = 0;
        const Property<float>* edited_at = nullptr;
        float edited_base = -1.0f;
        Content before = c;
        c.access_property_f32(n, [&](Property<float>& p) {
          ++runs;
          edited_at = &p;
          edited_base = p.base();
        });
        EXPECT_LE(runs, 1);
        EXPECT_TRUE(c == before);
        const auto access = expected_access(row.cls, form);
        EXPECT_EQ(runs == 1, access.has_value());
        if (access == 'f') {
          EXPECT_EQ(edited_at, seen_at);  // the field itself in both lookups
          EXPECT_EQ(edited_base, 2.5f + float(i));
        } else if (access == 'r') {
          EXPECT_EQ(edited_base, 0.125f);
        } else if (access == 'a') {
          EXPECT_EQ(edited_base, 0.5f);
        } else if (access == 'x') {
          EXPECT_EQ(edited_base, 0.625f);
        }

        // Metadata: the field's own type only for its bare name.
        const auto meta = c.get_property_metadata(n);
        const auto want = expected_metadata(row.cls, form);
        EXPECT_EQ(meta.has_value(), want.has_value());
        if (meta && want) {
          EXPECT_EQ(meta->value_type, *want);
        }

        if (form == Form::Bare) {
          switch (row.cls) {
            case F: ++u32_float; break;
            case B: ++u32_bool; break;
            case U: ++u32_int; break;
            case E: ++u32_enum; break;
            default: ++u32_stop; break;
          }
          if (row.cls == F) ++access_whole;
          else if (row.cls == C || row.cls == P || row.cls == V) ++access_channel;
          else ++access_never;
        }
      }
    }
  }
  EXPECT_EQ(u32_float, 77);
  EXPECT_EQ(u32_bool, 23);
  EXPECT_EQ(u32_int, 4);
  EXPECT_EQ(u32_enum, 16);
  EXPECT_EQ(u32_stop, 42);
  EXPECT_EQ(access_whole, 77);
  EXPECT_EQ(access_channel, 29);
  EXPECT_EQ(access_never, 56);
}

// A layer component holding a content answers every unified read as the
// content itself does, for every field in every name form.
TEST(ContentPropertyViews, LayerComponentUnifiedReadEqualsTheContents) {
  for (const KindTable& t : tables()) {
    Content c = Content::create_default(t.kind);
    fill_values(c, t);
    const LayerComponent entry(c);
    for (const FieldRow& row : t.fields) {
      for (Form form : kForms) {
        const std::string n = name_in(form, t.type_name, row.name);
        EXPECT_EQ(entry.get_property_unified(n), c.get_property_unified(n))
            << t.type_name << " " << n;
      }
    }
  }
}

TEST(ContentPropertyViews, ZeroPropertyKeepsKeyframeTimesAndExpression) {
  Content shape(ShapeContent{});
  Property<ShapeType>& type = shape.get_if<ShapeContent>()->shape_type;
  type.add_keyframe(ShapeType{ShapeType::Circle{}}, 1.0);
  type.add_keyframe(ShapeType{ShapeType::Rect{}}, 2.0);
  type.set_expression("time");
  int runs = 0;
  shape.view_property_f32("shape_type.r", [&](const Property<float>& p) {
    ++runs;
    EXPECT_EQ(p.base(), 0.0f);
    ASSERT_EQ(p.keyframes().size(), 2u);
    EXPECT_EQ(p.keyframes()[0].time, 1.0);
    EXPECT_EQ(p.keyframes()[1].time, 2.0);
    EXPECT_EQ(p.keyframes()[0].value, 0.0f);
    EXPECT_EQ(p.keyframes()[1].value, 0.0f);
    EXPECT_EQ(p.expression(), std::optional<std::string>("time"));
  });
  EXPECT_EQ(runs, 1);
}

TEST(ContentPropertyViews, ColourChannelFollowsEveryKeyframe) {
  Content shape(ShapeContent{});
  Property<Color>& end = shape.get_if<ShapeContent>()->stroke_gradient_end;
  end.add_keyframe_full({0.0, Color{0.1f, 0.2f, 0.25f, 1.0f}, {0.25f, 0.5f}, {0.75f, 0.125f},
                         InterpolationType::Bezier});
  end.add_keyframe_full({1.0, Color{0.1f, 0.2f, 0.5f, 1.0f}, {1, 1}, {0, 0},
                         InterpolationType::Hold});
  end.add_keyframe_full({3.0, Color{0.1f, 0.2f, 0.75f, 1.0f}, {0.5f, 0.5f}, {0, 0},
                         InterpolationType::Linear});
  int runs = 0;
  shape.view_property_f32("stroke_gradient_end_b", [&](const Property<float>& p) {
    ++runs;
    ASSERT_EQ(p.keyframes().size(), 3u);
    const std::array<float, 3> blues{0.25f, 0.5f, 0.75f};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& k = p.keyframes()[i];
      const auto& src = end.keyframes()[i];
      EXPECT_EQ(k.time, src.time);
      EXPECT_EQ(k.value, blues[i]);
      EXPECT_EQ(k.ease_in, src.ease_in);
      EXPECT_EQ(k.ease_out, src.ease_out);
      EXPECT_EQ(k.interpolation, src.interpolation);
    }
  });
  EXPECT_EQ(runs, 1);
}

// Rule F of the u32 view: round half away from zero, saturate, NaN 0.
TEST(ContentPropertyViews, U32ViewRoundsAndSaturatesFloats) {
  struct Case {
    float width;
    std::uint32_t seen;
  };
  for (const Case& c : {Case{99.5f, 100u}, Case{99.49f, 99u}, Case{-2.0f, 0u}, Case{-0.5f, 0u},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0u},
                        Case{5e9f, 4294967295u}, Case{std::numeric_limits<float>::infinity(),
                                                      4294967295u}}) {
    Content shape(ShapeContent{});
    ShapeContent& s = *shape.get_if<ShapeContent>();
    // Stored directly: the setters refuse non-finite numbers, the view must
    // still cope with whatever a record holds.
    s.width = Property<float>(c.width);
    std::optional<std::uint32_t> seen;
    shape.view_property_u32("width", [&](const Property<std::uint32_t>& p) { seen = p.base(); });
    EXPECT_EQ(seen, c.seen) << c.width;
  }
  Content text(TextContent{});
  text.set_base_bool("bold", true);
  std::optional<std::uint32_t> bold;
  text.view_property_u32("bold", [&](const Property<std::uint32_t>& p) { bold = p.base(); });
  EXPECT_EQ(bold, 1u);
}

TEST(ContentPropertyViews, NativeIntegerIsHandedOverInPlace) {
  Content particle(ParticleContent{});
  const Property<std::uint32_t>* field = &particle.get_if<ParticleContent>()->seed;
  const Property<std::uint32_t>* seen = nullptr;
  particle.view_property_u32("seed", [&](const Property<std::uint32_t>& p) { seen = &p; });
  EXPECT_EQ(seen, field);
}

TEST(ContentPropertyViews, FlagReadOfAnEnumerationIsItsIndexBeingNonZero) {
  Content path(PathContent{});
  path.set_base_u32("stroke_line_join", 2u);  // Bevel
  EXPECT_EQ(path.get_property_bool("stroke_line_join"), true);
  path.set_base_u32("stroke_line_join", 0u);  // Miter
  EXPECT_EQ(path.get_property_bool("stroke_line_join"), false);
  EXPECT_EQ(path.get_property_bool("fill_color"), std::nullopt);
}

TEST(ContentPropertyViews, EmitterXIsAFieldNotAChannelOfEmitterSize) {
  Content particle(ParticleContent{});
  ParticleContent& p = *particle.get_if<ParticleContent>();
  const Property<float>* seen = nullptr;
  particle.access_property_f32("emitter_x", [&](Property<float>& f) { seen = &f; });
  EXPECT_EQ(seen, &p.emitter_x);
  seen = nullptr;
  particle.view_property_f32("emitter_x", [&](const Property<float>& f) { seen = &f; });
  EXPECT_EQ(seen, &p.emitter_x);
}

}  // namespace
}  // namespace quorble::core
