#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <limits>

#include "command/actions/property.h"
#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"
#include "ui/components/kit_theme.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/property_editor/channel_base.h"
#include "ui/inspector/widgets/property_editor/parent_picker.h"
#include "ui/inspector/widgets/property_editor/scalar_row.h"
#include "ui/inspector/widgets/property_editor/vector_edit.h"
#include "ui/inspector/widgets/property_editor/vector_row.h"

namespace quorble::ui::inspector {
namespace {

// The history stores each step with its composition's context.
const command::Command& last_entry(const command::CommandHistory& history) {
  const command::Command& last = *history.undo_entries().back();
  if (const auto* ctx = command::command_as<command::ContextualCommand>(last)) return *ctx->command;
  return last;
}

// The property paths and values a step wrote, in order.
std::vector<std::pair<std::string, float>> written(const command::Command& entry) {
  std::vector<std::pair<std::string, float>> out;
  auto one = [&](const command::Command& c) {
    if (const auto* set = command::command_as<command::SetPropertyCommand>(c)) {
      const float* v = std::get_if<float>(&set->value);
      out.emplace_back(set->property_path, v ? *v : std::numeric_limits<float>::quiet_NaN());
    }
  };
  if (const auto* group = command::command_as<command::CommandGroup>(entry)) {
    for (const auto& c : group->commands) one(*c);
  } else {
    one(entry);
  }
  return out;
}

std::string group_name(const command::Command& entry) {
  const auto* group = command::command_as<command::CommandGroup>(entry);
  return group ? group->name : std::string();
}

class InspectorRows : public ::testing::Test {
 protected:
  void SetUp() override {
    layer = comp.create_entity("A");
    comp.config.frame_rate = 30;
  }
  const core::LayerComponent& layer_transform() const {
    for (const core::LayerComponent& c : *comp.entity_manager.store.stack(layer))
      if (c.kind() == core::LayerComponentKind::LayerTransform) return c;
    throw std::runtime_error("no layer transform");
  }
  float base(std::string_view name) const {
    const auto v = comp.get_property_unified(layer, name);
    const float* f = v ? std::get_if<float>(&*v) : nullptr;
    return f ? *f : std::numeric_limits<float>::quiet_NaN();
  }
  void set(std::string_view name, float value) {
    ASSERT_TRUE(apply_single_property(history, comp, layer, name, core::float_value(value), false));
  }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId layer;
};

// ---- Two-component updates, linked ratios, edit axis, evaluated values ----

TEST_F(InspectorRows, Vec2UpdateSendsTheIncludedAxesXFirst) {
  execute_vec2_property_update(history, comp, layer, "position_x", "position_y", true, false, 5.0f, 6.0f, false);
  ASSERT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(group_name(last_entry(history)), "");
  EXPECT_EQ(written(last_entry(history)), (std::vector<std::pair<std::string, float>>{{"LayerTransform.position.x", 5.0f}}));

  execute_vec2_property_update(history, comp, layer, std::string("position_x"), std::string("position_y"), true,
                               true, 7.0f, 8.0f, false);
  ASSERT_EQ(history.undo_count(), 2u);
  EXPECT_EQ(group_name(last_entry(history)), "SetLinkedVec2");
  EXPECT_EQ(written(last_entry(history)),
            (std::vector<std::pair<std::string, float>>{{"LayerTransform.position.x", 7.0f}, {"LayerTransform.position.y", 8.0f}}));
  // Neither axis: nothing to do, nothing recorded.
  execute_vec2_property_update(history, comp, layer, "position_x", "position_y", false, false, 1.0f, 1.0f, false);
  EXPECT_EQ(history.undo_count(), 2u);
}

TEST_F(InspectorRows, EvaluatedValueIsTheBaseWithoutKeyframesEvenUnderAnExpression) {
  set("opacity", 0.25f);
  comp.set_expression(layer, "opacity", "0.75");
  EXPECT_FLOAT_EQ(inspector_evaluated_f32(comp, layer, "opacity", false, 0.0, 0.25f), 0.25f);
  // Keyed: the value at the (frame-snapped) time.
  core::Keyframe a, b;
  a.time = 0.0;
  a.value = 0.0f;
  b.time = 1.0;
  b.value = 1.0f;
  comp.remove_expression(layer, "opacity");
  comp.apply_keyframe_address_internal(*resolve_property_address(comp, layer, "rotation"), a);
  comp.apply_keyframe_address_internal(*resolve_property_address(comp, layer, "rotation"), b);
  EXPECT_NEAR(inspector_evaluated_f32(comp, layer, "rotation", true, 0.5, 9.0f), 0.5f, 0.05f);
}

TEST(InspectorVectorEdit, Vec2RowLabels) {
  struct Case {
    core::ComponentPropertyInfo info;
    std::string label;
  };
  const core::ComponentPropertyInfo own =
      core::prop_row::make(core::EditorKind::TwoAxis, "Center").axes("X", "Y").named("center_point");
  const core::ComponentPropertyInfo same_as_axis =
      core::prop_row::make(core::EditorKind::TwoAxis, "X").axes("X", "Y").named("center_point");
  const core::ComponentPropertyInfo scalar = core::prop_row::make(core::EditorKind::Number, "Center").named("_a__b_");
  const Case cases[] = {{own, "Center"}, {same_as_axis, "Center Point"}, {scalar, "A B"}};
  for (const Case& c : cases) EXPECT_EQ(vec2_row_label(c.info), c.label) << c.info.name;
}

TEST(InspectorVectorEdit, LinkedRatioOriginLivesFromFocusToBlur) {
  testing::KitHarness h;
  toolkit::WidgetResponse field;
  field.id = 4242;
  // Never focused nor dragged: the current values.
  EXPECT_EQ(linked_ratio_origin(h.ui(), field, 3.0f, 4.0f), (std::pair<float, float>(3.0f, 4.0f)));
  // Gains focus and changes in one frame: the pair stored now is used now.
  field.gained_focus = true;
  EXPECT_EQ(linked_ratio_origin(h.ui(), field, 100.0f, 50.0f), (std::pair<float, float>(100.0f, 50.0f)));
  field.gained_focus = false;
  EXPECT_EQ(linked_ratio_origin(h.ui(), field, 120.0f, 60.0f), (std::pair<float, float>(100.0f, 50.0f)));
  // The last frame still reads it; the next does not.
  field.lost_focus = true;
  EXPECT_EQ(linked_ratio_origin(h.ui(), field, 150.0f, 75.0f), (std::pair<float, float>(100.0f, 50.0f)));
  field.lost_focus = false;
  EXPECT_EQ(linked_ratio_origin(h.ui(), field, 150.0f, 75.0f), (std::pair<float, float>(150.0f, 75.0f)));

  EXPECT_FLOAT_EQ(linked_other_value(150.0f, 100.0f, 50.0f, 50.0f), 75.0f);
  EXPECT_FLOAT_EQ(linked_other_value(150.0f, 0.0f, 50.0f, 50.0f), 50.0f);
  EXPECT_FLOAT_EQ(linked_other_value(150.0f, 0.0001f, 50.0f, 42.0f), 42.0f);
}

TEST(InspectorVectorEdit, EditAxisIsOneEntryPerLayerAndVector) {
  testing::KitHarness h;
  const core::EntityId a(1, 1), b(2, 1);
  record_vector_edit_axis(h.ui(), a, "scale", 1);
  EXPECT_EQ(vector_edit_axis(h.ui(), a, "scale"), VectorEditAxis{1});
  EXPECT_FALSE(vector_edit_axis(h.ui(), b, "scale"));
  EXPECT_FALSE(vector_edit_axis(h.ui(), a, "position"));
  clear_vector_edit_axis(h.ui(), a, "scale");
  EXPECT_FALSE(vector_edit_axis(h.ui(), a, "scale"));
}

// ---- Per-channel base values ----------------------------------------------

TEST_F(InspectorRows, ChannelBaseReadsStoredNumbersOnly) {
  core::MotionBlurComponent blur;
  blur.samples = core::Property<std::uint32_t>(16u);
  comp.set_motion_blur(layer, blur);
  // The layer-wide lookup answers integers and flags as numbers.
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, layer, "samples", blur, "samples"), 16.0f);
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, core::EntityId::null(), "x", blur, "samples"), 16.0f);
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, core::EntityId::null(), "x", blur, "MotionBlurComponent.samples"),
                  16.0f);
  // The base, not the animated value.
  set("position_x", 12.0f);
  core::Keyframe k;
  k.time = 0.0;
  k.value = 99.0f;
  comp.apply_keyframe_address_internal(*resolve_property_address(comp, layer, "position_x"), k);
  const core::LayerComponent& transform = layer_transform();
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, core::EntityId::null(), "x", transform, "position_x"), 12.0f);
  // Channel suffixes are lower case only.
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, core::EntityId::null(), "x", transform, "position.x"), 12.0f);
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, core::EntityId::null(), "x", transform, "position.X"), 0.0f);
}

TEST_F(InspectorRows, ChannelBaseOfTheTransformEffectAndOfNullContent) {
  core::Effect transform = core::Effect::create_default(core::EffectKind::Transform);
  transform.set_base_f32("position_x", 42.0f);
  const core::EntityId none = core::EntityId::null();
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, none, "p", transform, "Transform(effect).position.x"), 42.0f);
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, none, "p", transform, "Transform(effect)."), 0.0f);
  const core::Effect blur = core::Effect::create_default(core::EffectKind::Blur);
  EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, none, "p", blur, "Transform(effect).position.x"), 0.0f);

  const core::Content null_content = core::Content::create_default(core::ContentKind::Null);
  for (const std::string_view name : {"opacity", "position_x", "fill_color.r", "width", ""})
    EXPECT_FLOAT_EQ(inspector_channel_base_f32(comp, none, name, null_content, name), 0.0f) << name;
}

// ---- Parent picker ------------------------------------------------------------

std::vector<std::string> option_labels(const std::vector<ParentPickerOption>& options) {
  std::vector<std::string> out;
  for (const auto& o : options) out.push_back(o.label);
  return out;
}

TEST(ParentPicker, OptionsExcludeTargetsAndDescendantsAndSortByteWise) {
  core::Composition comp;
  const core::EntityId only = comp.create_entity("Solo");
  EXPECT_EQ(option_labels(parent_picker_options(comp, {only})), (std::vector<std::string>{"(None)"}));

  core::Composition c2;
  const core::EntityId b = c2.create_entity("b");
  const core::EntityId upper_b = c2.create_entity("B");
  const core::EntityId a1 = c2.create_entity("a");
  // Equal names keep the composition's order.
  const core::EntityId a2 = c2.create_entity("a 1");
  ASSERT_TRUE(c2.set_layer(a2, [&] {
                auto m = *c2.get_layer(a2);
                m.name = "a";
                return m;
              }()));
  const core::EntityId target = c2.create_entity("T");
  const auto options = parent_picker_options(c2, {target});
  EXPECT_EQ(option_labels(options), (std::vector<std::string>{"(None)", "B", "a", "a", "b"}));
  const auto all = c2.all_entities();
  const auto pos = [&](core::EntityId id) { return std::find(all.begin(), all.end(), id) - all.begin(); };
  EXPECT_EQ(options[2].layer, pos(a1) < pos(a2) ? a1 : a2);
  (void)b;
  (void)upper_b;

  // A child of the target is not offered: it would close a cycle.
  ASSERT_TRUE(c2.set_parent(b, target));
  EXPECT_EQ(option_labels(parent_picker_options(c2, {target})), (std::vector<std::string>{"(None)", "B", "a", "a"}));
}

TEST(ParentPicker, ACycleInADamagedProjectEndsTheWalk) {
  core::Composition comp;
  const core::EntityId a = comp.create_entity("a");
  const core::EntityId b = comp.create_entity("b");
  const core::EntityId c = comp.create_entity("c");
  const core::EntityId t = comp.create_entity("t");
  comp.scene_graph.parents[a] = b;
  comp.scene_graph.parents[b] = a;
  comp.scene_graph.parents[c] = a;
  EXPECT_EQ(option_labels(parent_picker_options(comp, {t})), (std::vector<std::string>{"(None)", "a", "b", "c"}));
  EXPECT_EQ(option_labels(parent_picker_options(comp, {b})), (std::vector<std::string>{"(None)", "t"}));
}

TEST(ParentPicker, TargetsFollowTheSelectionOnlyForASelectedLayer) {
  editor_state::EditorState state;
  const core::EntityId a(3, 1), b(1, 1), c(2, 1), other(7, 1);
  state.selection.layers = {a, b, c};
  EXPECT_EQ(parent_picker_targets(state, c), (std::vector<core::EntityId>{b, c, a}));
  EXPECT_EQ(parent_picker_targets(state, other), (std::vector<core::EntityId>{other}));
}

TEST(ParentPicker, CommitIsOneSetParentsStepOfTheLayersThatChange) {
  core::Composition comp;
  command::CommandHistory history;
  const core::EntityId p = comp.create_entity("P");
  const core::EntityId x = comp.create_entity("x");
  const core::EntityId y = comp.create_entity("y");
  const core::EntityId z = comp.create_entity("z");
  // Nothing to change: nothing recorded.
  EXPECT_FALSE(commit_parent_picker(comp, history, {x, y, z}, std::nullopt));
  EXPECT_EQ(history.undo_count(), 0u);
  ASSERT_TRUE(comp.set_parent(x, p));
  ASSERT_TRUE(comp.set_parent(y, p));
  ASSERT_TRUE(commit_parent_picker(comp, history, {x, y, z}, p));
  ASSERT_EQ(history.undo_count(), 1u);
  const auto* group = command::command_as<command::CommandGroup>(last_entry(history));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Set Parents");
  EXPECT_EQ(group->commands.size(), 1u);
  EXPECT_EQ(comp.get_parent(z), p);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_parent(z), std::nullopt);
  EXPECT_EQ(comp.get_parent(x), p);
  // A stale choice: a target, or a layer that is gone.
  EXPECT_FALSE(commit_parent_picker(comp, history, {x}, x));
  ASSERT_TRUE(comp.remove_entity(z));
  EXPECT_FALSE(commit_parent_picker(comp, history, {x}, z));
}

// ---- Rails and the unified wrapper ------------------------------------------

TEST(PropertyRail, IconsByStyle) {
  struct Case {
    std::uint8_t style;
    std::vector<std::uint32_t> icons;
  };
  const Case cases[] = {
      {1, {0xEACF, 0xEACE, 0xEAD1}},
      {1, {0xEACF, 0xEACE, 0xEAD1, 0xEAD1, 0xEAD1}},
      {2, {0xEAD0, 0xEACD, 0xEAD6, 0xEAD6}},
      {0, {components::icons::kNone, components::icons::kNone}},
      {3, {components::icons::kNone}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.icons.size(); ++i)
      EXPECT_EQ(property_rail_icon(c.style, i), c.icons[i]) << int(c.style) << " " << i;
  }
}

TEST_F(InspectorRows, UnifiedWrapperGivesMenusOnlyToRowsWithoutTheirOwn) {
  using core::EditorKind;
  const auto row = [](EditorKind kind) { return core::prop_row::make(kind, "L").named("opacity"); };
  EXPECT_TRUE(unified_row_has_own_menu(row(EditorKind::Number), true));
  EXPECT_TRUE(unified_row_has_own_menu(row(EditorKind::Slider), true));
  EXPECT_FALSE(unified_row_has_own_menu(row(EditorKind::TwoAxis), true));
  EXPECT_FALSE(unified_row_has_own_menu(row(EditorKind::ColorGradientOpaque), true));
  EXPECT_FALSE(unified_row_has_own_menu(row(EditorKind::Pair), true));
  EXPECT_TRUE(unified_row_has_own_menu(row(EditorKind::Pair).separated_by("split"), true));
  EXPECT_TRUE(unified_row_has_own_menu(row(EditorKind::Vec3), true));
  EXPECT_FALSE(unified_row_has_own_menu(row(EditorKind::Vec3), false));

  testing::KitHarness h;
  int drawn = 0;
  std::optional<std::string> path;
  h.step([&] {
    // A scalar row is passed straight through: its own menu is the only one.
    EXPECT_FALSE(begin_unified_property(h.ui(), comp, layer, row(EditorKind::Number), std::nullopt));
    drawn = draw_unified_property(h.ui(), comp, state, history, layer, row(EditorKind::Number), [&] { return 7; });
    path = begin_unified_property(h.ui(), comp, layer, row(EditorKind::TwoAxis), std::string_view("Layer"));
    if (path) end_unified_property(h.ui(), comp, state, history, layer, *path);
  });
  EXPECT_EQ(drawn, 7);
  ASSERT_TRUE(path);
  EXPECT_FALSE(path->empty());
}

TEST(ScalarRowRules, BoundsAndLimitsInShownUnits) {
  PropertyEditorConfig c = PropertyEditorConfig::make("opacity", "Opacity");
  c.display = DisplayMapping::linear(100.0, 0.0);
  c.bounds = InputBounds{0.0, 1.0, true};
  const auto shown = shown_input_bounds(c);
  ASSERT_TRUE(shown);
  EXPECT_DOUBLE_EQ(shown->min, 0.0);
  EXPECT_DOUBLE_EQ(shown->max, 100.0);
  EXPECT_FALSE(shown->integer);
  c.display = DisplayMapping::reciprocal(1.0);
  c.bounds = InputBounds{0.5, 4.0, true};
  EXPECT_DOUBLE_EQ(shown_input_bounds(c)->min, 0.25);
  EXPECT_DOUBLE_EQ(shown_input_bounds(c)->max, 2.0);

  c.display = DisplayMapping::linear(-1.0, 0.0);
  c.min = 2.0f;
  c.max = std::nullopt;
  EXPECT_EQ(slider_ends(c), (std::pair<float, float>(-2.0f, -1.0f)));

  const double lowest = std::numeric_limits<float>::lowest();
  const double largest = std::numeric_limits<float>::max();
  EXPECT_EQ(unbounded_drag_limits(std::nullopt, 10.0f), (std::pair<double, double>(lowest, 10.0)));
  EXPECT_EQ(unbounded_drag_limits(-1.0f, std::nullopt), (std::pair<double, double>(-1.0, largest)));
  EXPECT_EQ(unbounded_drag_limits(std::nullopt, std::nullopt), (std::pair<double, double>(lowest, largest)));
}

// ---- Rows in the headless harness --------------------------------------------

std::vector<toolkit::Rect> drag_fields(const toolkit::Context& ui) {
  std::vector<toolkit::Rect> out;
  for (const toolkit::WidgetRecord& r : toolkit::widget_infos(ui))
    if (r.role == toolkit::WidgetRole::DragValue) out.push_back(r.bounds);
  return out;
}

// A press in the middle of the field, `steps` moves of `dx` points, and the
// release; `each` runs after every frame.
void drag_field(testing::KitHarness& h, const toolkit::Rect& field, float dx, int steps,
                const std::function<void()>& build, const std::function<void()>& each = [] {}) {
  const float x = (field.min_x + field.max_x) * 0.5f;
  const float y = (field.min_y + field.max_y) * 0.5f;
  h.move(x, y);
  // Past the double-click time of an earlier press, which would start typing.
  for (int i = 0; i < 30; ++i) h.step(build);
  h.button(x, y, true);
  h.step(build);
  for (int i = 1; i <= steps; ++i) {
    h.move(x + dx * static_cast<float>(i), y);
    h.step(build);
    each();
  }
  h.button(x + dx * static_cast<float>(steps), y, false);
  h.step(build);
  h.step(build);
}

TEST_F(InspectorRows, AKeyframedScalarShowsAndEditsItsValueAtTheSnappedTime) {
  core::Keyframe a, b;
  a.time = 0.0;
  a.value = 0.0f;
  b.time = 1.0;
  b.value = 0.5f;
  const auto address = *resolve_property_address(comp, layer, "opacity");
  comp.apply_keyframe_address_internal(address, a);
  comp.apply_keyframe_address_internal(address, b);
  state.current_time = 1.01;
  comp.current_time = 1.01;
  PropertyEditorConfig config = PropertyEditorConfig::make("opacity", "Opacity");
  config.speed = 0.01;
  testing::KitHarness h(600.0f, 200.0f);
  PropertyEditorOutcome outcome;
  const auto build = [&] {
    outcome = draw_property_editor(h.ui(), comp, state, history, layer, config, base("opacity"));
  };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 1u);
  const std::size_t before = history.undo_count();
  drag_field(h, fields[0], 5.0f, 4, build);
  EXPECT_EQ(history.undo_count(), before + 1) << "one drag, one undo step";
  const auto keys = comp.get_keyframes(layer, "opacity");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_DOUBLE_EQ((*keys)[1].time, 1.0);
  EXPECT_GT((*keys)[1].value, 0.6f);
  EXPECT_TRUE(state.repaint_requested);
}

TEST_F(InspectorRows, ADragWithOnlyAMaximumStopsThere) {
  set("position_x", 8.0f);
  PropertyEditorConfig config = PropertyEditorConfig::make("position_x", "Position X");
  config.max = 10.0f;
  testing::KitHarness h(600.0f, 200.0f);
  const auto build = [&] { draw_property_editor(h.ui(), comp, state, history, layer, config, base("position_x")); };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 1u);
  drag_field(h, fields[0], 10.0f, 5, build);
  EXPECT_FLOAT_EQ(base("position_x"), 10.0f);
  drag_field(h, fields[0], -40.0f, 5, build);
  EXPECT_LT(base("position_x"), -100.0f) << "no lower limit";
}

class VectorRow : public InspectorRows {
 protected:
  void draw(testing::KitHarness& h, std::optional<bool> rule = false) {
    draw_vec3f32_property_row<core::LayerComponent>(
        h.ui(), comp, state, history, layer, "Position", 1.0f,
        Vec3RowNames{"position_x", "position_y", "position_z", "position.is_split", "lock_scale"}, std::nullopt,
        layer_transform(), rule);
  }
};

TEST_F(VectorRow, TheThreeDRuleHidesAxes) {
  testing::KitHarness h(700.0f, 200.0f);
  h.step([&] { draw(h, false); });
  EXPECT_EQ(drag_fields(h.ui()).size(), 2u) << "a 2-D layer shows no Z";
  h.step([&] { draw(h, true); });
  EXPECT_EQ(drag_fields(h.ui()).size(), 1u) << "only Z";
  h.step([&] { draw(h, std::nullopt); });
  EXPECT_EQ(drag_fields(h.ui()).size(), 3u);
}

TEST_F(VectorRow, LockedDragKeepsTheRatioOfItsStartAsOneStep) {
  set("position_x", 100.0f);
  set("position_y", 50.0f);
  ASSERT_TRUE(apply_single_property(history, comp, layer, "lock_scale", core::bool_value(true), false));
  testing::KitHarness h(700.0f, 200.0f);
  const auto build = [&] { draw(h); };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 2u);
  const std::size_t before = history.undo_count();
  int checked = 0;
  drag_field(h, fields[0], 10.0f, 5, build, [&] {
    if (base("position_x") == 100.0f) return;
    ++checked;
    EXPECT_FLOAT_EQ(base("position_y"), 50.0f * (base("position_x") / 100.0f));
  });
  EXPECT_GT(checked, 1);
  EXPECT_GT(base("position_x"), 120.0f);
  ASSERT_EQ(history.undo_count(), before + 1);
  EXPECT_EQ(group_name(last_entry(history)), "SetLinkedVec3");
  const auto sent = written(last_entry(history));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "LayerTransform.position.x");
  EXPECT_EQ(sent[1].first, "LayerTransform.position.y");
  // The ratio came from the start of the drag, not from the last frame.
  EXPECT_FLOAT_EQ(base("position_y"), base("position_x") / 2.0f);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FLOAT_EQ(base("position_x"), 100.0f);
  EXPECT_FLOAT_EQ(base("position_y"), 50.0f);
}

TEST_F(VectorRow, UnlockedDragSendsTheDraggedAxisAlone) {
  set("position_x", 100.0f);
  set("position_y", 50.0f);
  ASSERT_TRUE(apply_single_property(history, comp, layer, "lock_scale", core::bool_value(false), false));
  testing::KitHarness h(700.0f, 200.0f);
  const auto build = [&] { draw(h); };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 2u);
  drag_field(h, fields[0], 10.0f, 3, build);
  const auto sent = written(last_entry(history));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "LayerTransform.position.x");
  EXPECT_FLOAT_EQ(base("position_y"), 50.0f);
  EXPECT_EQ(vector_edit_axis(h.ui(), layer, "position"), std::nullopt) << "cleared by the next draw";
}

TEST_F(VectorRow, SplitDimensionsDrawOneRowPerAxisAndTheOptionsRow) {
  set("position_x", 100.0f);
  set("position_y", 50.0f);
  ASSERT_TRUE(apply_single_property(history, comp, layer, "position.is_split", core::bool_value(true), false));
  ASSERT_TRUE(apply_single_property(history, comp, layer, "lock_scale", core::bool_value(true), false));
  state.ui_language = editor_state::UiLanguage::English;
  testing::KitHarness h(700.0f, 300.0f);
  const auto build = [&] { draw(h); };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_GT(fields[1].min_y, fields[0].max_y - 1.0f) << "one row per axis";
  bool lock_button = false;
  for (const toolkit::WidgetRecord& r : toolkit::widget_infos(h.ui()))
    lock_button = lock_button || (r.role == toolkit::WidgetRole::Button && r.label == "Lock Aspect Ratio");
  EXPECT_TRUE(lock_button) << "the options row carries the lock";
  const std::size_t before = history.undo_count();
  drag_field(h, fields[1], 10.0f, 3, build);
  ASSERT_EQ(history.undo_count(), before + 1);
  EXPECT_EQ(group_name(last_entry(history)), "SetSplitVec3");
  EXPECT_FLOAT_EQ(base("position_x"), 100.0f * (base("position_y") / 50.0f));
}

TEST_F(InspectorRows, TheKeyframeButtonAddsTheEvaluatedValueAndRemovesIt) {
  set("position_x", 33.0f);
  state.current_time = 0.5;
  comp.current_time = 0.5;
  PropertyEditorConfig config = PropertyEditorConfig::make("position_x", "Position X");
  testing::KitHarness h(600.0f, 200.0f);
  PropertyEditorOutcome outcome;
  bool added = false;
  const auto build = [&] {
    outcome = draw_property_editor(h.ui(), comp, state, history, layer, config, base("position_x"));
    added = added || outcome.keyframe_added;
  };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 1u);
  // The keyframe slot opens the row.
  const float x = components::kit_theme(h.ui()).icon_button_width * 0.5f;
  const float y = (fields[0].min_y + fields[0].max_y) * 0.5f;
  h.click(x, y, build);
  EXPECT_TRUE(added);
  auto keys = comp.get_keyframes(layer, "position_x");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 1u);
  EXPECT_DOUBLE_EQ((*keys)[0].time, 0.5);
  EXPECT_FLOAT_EQ((*keys)[0].value, 33.0f);
  added = false;
  for (int i = 0; i < 30; ++i) h.step(build);
  h.click(x, y, build);
  EXPECT_FALSE(added) << "a removal adds nothing";
  EXPECT_FALSE(comp.has_keyframes(layer, "position_x"));
}

TEST_F(VectorRow, TheSplitAxisMenuCombinesTheDimensions) {
  comp.set_property_unified_by_name(layer, "position.is_split", core::bool_value(true));
  state.ui_language = editor_state::UiLanguage::English;
  testing::KitHarness h(700.0f, 400.0f);
  const auto build = [&] { draw(h); };
  h.step(build);
  std::optional<toolkit::Rect> label;
  for (const toolkit::WidgetRecord& r : toolkit::widget_infos(h.ui()))
    if (r.label == "Position X") label = r.bounds;
  ASSERT_TRUE(label) << "the X row is labelled with the vector and the axis";
  const float lx = (label->min_x + label->max_x) * 0.5f;
  const float ly = (label->min_y + label->max_y) * 0.5f;
  h.move(lx, ly);
  h.step(build);
  h.button(lx, ly, true, toolkit::PointerButton::Secondary);
  h.step(build);
  h.button(lx, ly, false, toolkit::PointerButton::Secondary);
  h.step(build);
  h.step(build);
  // The menu sizes itself to its items over its first frames.
  for (int i = 0; i < 3; ++i) h.step(build);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_EQ(g.OpenPopupStack.Size, 1);
  const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
  ASSERT_NE(popup, nullptr);
  // "Combine Dimensions" is the menu's last item.
  const float bx = popup->Pos.x + popup->Size.x * 0.5f;
  const float by = popup->Pos.y + popup->Size.y - popup->WindowPadding.y - 4.0f;
  const std::size_t before = history.undo_count();
  h.move(bx, by);
  h.step(build);
  h.step(build);
  h.button(bx, by, true);
  h.step(build);
  h.button(bx, by, false);
  h.step(build);
  EXPECT_EQ(history.undo_count(), before + 1);
  EXPECT_EQ(layer_wide_base_f32(comp, layer, "position.is_split"), 0.0f);
  h.step(build);
  EXPECT_EQ(drag_fields(h.ui()).size(), 2u) << "combined again: one row, X and Y";
}

TEST_F(VectorRow, ZIsNeverLinked) {
  set("position_x", 100.0f);
  set("position_y", 50.0f);
  set("position_z", 10.0f);
  comp.set_property_unified_by_name(layer, "lock_scale", core::bool_value(true));
  testing::KitHarness h(800.0f, 200.0f);
  const auto build = [&] { draw(h, std::nullopt); };
  h.step(build);
  const auto fields = drag_fields(h.ui());
  ASSERT_EQ(fields.size(), 3u);
  drag_field(h, fields[2], 10.0f, 3, build);
  const auto sent = written(last_entry(history));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "LayerTransform.position.z");
  EXPECT_FLOAT_EQ(base("position_x"), 100.0f);
  EXPECT_FLOAT_EQ(base("position_y"), 50.0f);
}

}  // namespace
}  // namespace quorble::ui::inspector
