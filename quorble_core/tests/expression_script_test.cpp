#include <gtest/gtest.h>

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/expression/engine.h"
#include "core/systems/property/expression/script_eval.h"

namespace quorble::core::expression {
namespace {

struct NotScript {};
using Outcome = std::variant<Json, std::string, NotScript>;

// Layers C (top), B and A at 30 frames a second. A's opacity runs from 0
// at 1 s to 10 at 3 s and its position is (100, 200, 0); B holds a shape.
class ExpressionScriptTest : public ::testing::Test {
 protected:
  ExpressionScriptTest() {
    comp.config.frame_rate = 30;
    comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.0f, 1.0);
      p.add_keyframe(10.0f, 3.0);
    });
    comp.access_vec3_property_by_name(a, "position", [](Vec3Property& p) {
      p.combined().set_base(Vec3{100.0f, 200.0f, 0.0f});
    });
    comp.set_content(b, Content::create_default(ContentKind::Shape));
    comp.access_float_property_by_name(c, "opacity", [](Property<float>& p) { p.set_base(0.5f); });
  }

  Outcome run(std::string_view text, Json base, std::string_view name = "opacity", EntityId layer = {},
              double time = 0.0) const {
    const CompositionContext ctx(comp, time);
    const Frame frame{ctx, layer == EntityId{} ? b : layer, name, {}, time, 0.0f};
    auto r = try_eval_python_like_script(text, frame, std::move(base));
    if (!r) return NotScript{};
    if (!*r) return r->error();
    return **r;
  }

  Outcome value(std::string_view text, std::string_view name = "opacity", EntityId layer = {},
                double time = 0.0) const {
    const CompositionContext ctx(comp, time);
    const Frame frame{ctx, layer == EntityId{} ? b : layer, name, {}, time, 0.0f};
    ScriptVariables vars;
    vars["value"] = Json::array({10, 20, 30});
    auto r = eval_script_value(text, vars, frame);
    if (!r) return r.error();
    return *r;
  }

  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
  EntityId c = comp.create_entity("C");
};

std::string show(const Outcome& o) {
  if (const auto* j = std::get_if<Json>(&o)) return j->dump();
  if (const auto* s = std::get_if<std::string>(&o)) return "error: " + *s;
  return "not a script";
}

void expect_json(const Outcome& got, const Json& expected, std::string_view text) {
  ASSERT_TRUE(std::holds_alternative<Json>(got)) << text << " gave " << show(got);
  EXPECT_EQ(std::get<Json>(got), expected) << text;
}

void expect_error(const Outcome& got, std::string_view expected, std::string_view text) {
  ASSERT_TRUE(std::holds_alternative<std::string>(got)) << text << " gave " << show(got);
  EXPECT_EQ(std::get<std::string>(got), expected) << text;
}

TEST_F(ExpressionScriptTest, StatementsAssignmentsAndTheResult) {
  const struct {
    const char* text;
    Json expected;
  } values[] = {
      {"a = 2; a * 3", 6.0},
      {"a = 2", 5},  // the last statement assigns: the result is `value`
      {"value = value * 2", 10.0},
      {"x = 'a;b'; x", "a;b"},
      {"p = [1, 2]; p.y = 5; p", Json::array({1, 5})},
      {"o = {a: 1}; o.b = 2; o", Json{{"a", 1}, {"b", 2}}},
      {"a = 1; b = 2; (a + 1) * (b + 2)", 8.0},
      {"[value, 0]", Json::array({5, 0})},
      {"{x: 1}", Json{{"x", 1}}},
      {"{1, 2}", Json::array({1, 2})},
      {"{a: 1, b = 2}", Json{{"a", 1}, {"b", 2}}},
      {"o = {Width: 3}\no.width", 3},
      {"t = time * 2; t", 0.0},
      {"m = M([0, 0]); m", Json{{"type", "M"}, {"p", {0, 0}}}},
      {"q = M({x: 1, y: 2}); q.p", Json::array({1, 2})},
      {"s = \"a\\nb\"; s", "a\nb"},
      {"s = 'a\\nb'; s", "a\\nb"},
      {"M = 3; M", 3},
      {"v = M; v", "M"},
  };
  for (const auto& v : values) expect_json(run(v.text, 5), v.expected, v.text);

  const struct {
    const char* text;
    const char* error;
  } errors[] = {
      {"a <= 1", "Invalid assignment target: a <"},
      {"p = [1, 2]; p[2] = 0", "index out of range: 2"},
      {"o = {a: 1}; o.b.c = 1", "missing key for assignment: b"},
      {"q = 1; q.x = 2", "target is not an object"},
      {"q = 1; q[0] = 2", "target is not an array"},
      {"r.x = 1", "Unknown variable: r"},
      {"a = 1; {['a b']: 1}", "Invalid object key: a b"},
      {"a = 1; {a: 1, 2}", "Invalid object field: 2"},
      {"a = 1; M({X: 1, Y: 2})", "vec2 expects [x,y] or {x,y}"},
      {"a = 1; Z(1)", "Z requires 0 arguments"},
      {"a = 1; Q([0, 0])", "Q requires 2 arguments"},
      {"a = 1; M()", "M requires 1 argument"},
      {"a = 1; foo + 1", "Unsupported script expression: foo"},
      {"a = 1; # note", "Unsupported script expression: # note"},
  };
  for (const auto& e : errors) expect_error(run(e.text, 5), e.error, e.text);

  EXPECT_TRUE(std::holds_alternative<NotScript>(run("value * 2", 5)));
  EXPECT_TRUE(std::holds_alternative<NotScript>(run("a == 1", 5)));
}

TEST_F(ExpressionScriptTest, VariableReadsWalkVectorsAndObjects) {
  expect_json(value("value.y"), 20, "value.y");
  expect_json(value("value[1]"), 20, "value[1]");
  expect_error(value("value.W"), "index out of range: 3", "value.W");
  expect_error(value("value.q"), "array has no named channel: q", "value.q");
  expect_error(value("value[-1]"), "array has no named channel: -1", "value[-1]");
  expect_json(value("value * 2"), Json::array({20.0, 40.0, 60.0}), "value * 2");
}

TEST_F(ExpressionScriptTest, ScriptsRunInsideScalarExpressions) {
  const CompositionContext ctx(comp, 2.0);
  const ExpressionEngine engine;
  const auto r = engine.evaluate_with_base_value("k = value + 1\nk * 2", ctx, a, "opacity", 2.0, 4.0f);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 10.0f);
  // Built-ins see their arguments' values and the script's `value`.
  const auto w = engine.evaluate_with_base_value("f = 0; wiggle(f, 10)", ctx, a, "opacity", 2.0, 4.0f);
  const auto direct = engine.evaluate_with_base_value("wiggle(0, 10)", ctx, a, "opacity", 2.0, 4.0f);
  ASSERT_TRUE(w && direct);
  EXPECT_EQ(*w, *direct);
}

TEST_F(ExpressionScriptTest, PathDataScriptsKeepValueAndPathDataTogether) {
  const Json path = Json::array({Json{{"type", "M"}, {"p", {0, 0}}}});
  for (const char* text : {"value[0].p = [5, 5]", "path_data[0].p = [5, 5]"}) {
    expect_json(run(text, path.dump(), "path_data"), Json::array({Json{{"type", "M"}, {"p", {5, 5}}}}), text);
  }
  expect_json(run("M([1, 2])", "", "path_data"), Json{{"type", "M"}, {"p", {1, 2}}}, "M([1, 2])");
  EXPECT_TRUE(std::holds_alternative<NotScript>(run("M([1, 2])", "", "opacity")));
}

TEST_F(ExpressionScriptTest, LayerObjectsNameTheirLayerWhateverItsQuotes) {
  const struct {
    const char* layer_name;
    Json expected;
  } cases[] = {
      {"Plain", 100.0},
      {"Say \"hi\"", 100.0},
      {"It's", 100.0},
  };
  for (const auto& x : cases) {
    LayerMetadata meta = *comp.get_layer(a);
    meta.name = x.layer_name;
    ASSERT_TRUE(comp.set_layer(a, meta));
    // Not in the layer order: the object names its layer by name.
    Json object{{"__layer_name", x.layer_name}};
    const CompositionContext ctx(comp, 0.0);
    const Frame frame{ctx, b, "opacity", {}, 0.0, 0.0f};
    ScriptVariables vars{{"l", object}};
    const auto r = eval_script_value("l.position.x", vars, frame);
    ASSERT_TRUE(r) << x.layer_name << ": " << r.error();
    EXPECT_EQ(*r, x.expected) << x.layer_name;
  }
  LayerMetadata meta = *comp.get_layer(a);
  meta.name = "Both \" and '";
  ASSERT_TRUE(comp.set_layer(a, meta));
  const CompositionContext ctx(comp, 0.0);
  const Frame frame{ctx, b, "opacity", {}, 0.0, 0.0f};
  const auto r = eval_script_value("l.position.x", ScriptVariables{{"l", Json{{"__layer_name", meta.name}}}}, frame);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "A layer name with both quote characters cannot be referred to in an expression");
}

TEST_F(ExpressionScriptTest, HugeAndDeeplyNestedScriptsEndInAnError) {
  // A value that doubles every statement, one nested a level per statement,
  // and a megabyte of statements: each run ends with a value or a message.
  std::string doubling = "a = [1]";
  std::string nesting = "a = {}";
  for (int i = 0; i < 40; ++i) doubling += "; a = [a, a]";
  for (int i = 0; i < 300; ++i) nesting += "; a = {k: a}";
  expect_error(run(doubling, 0), "Script value is too large", "doubling");
  expect_error(run(nesting, 0), "Script value is nested too deeply", "nesting");
  std::string deep_assign = "o = {a: 1}";
  for (int i = 0; i < 300; ++i) deep_assign += "; o.a = {a: o}";
  expect_error(run(deep_assign, 0), "Script value is nested too deeply", "deep assignment");
  std::string long_script;
  while (long_script.size() < 1'000'000) long_script += "x = x + 1; ";
  long_script = "x = 0; " + long_script + "x";
  const Outcome counted = run(long_script, 0);
  ASSERT_TRUE(std::holds_alternative<Json>(counted)) << show(counted).substr(0, 200);
  EXPECT_EQ(std::get<Json>(counted), 90910.0);
  expect_error(run(std::string(5000, '[') + "1" + std::string(5000, ']'), 0), "Expression is nested too deeply",
               "brackets");
}

TEST_F(ExpressionScriptTest, PosterizeTimeStepsTheTimeDown) {
  const ExpressionEngine engine;
  auto at = [&](std::string_view text, double time, double rate = 30.0) {
    comp.config.frame_rate = rate;
    const CompositionContext ctx(comp, time);
    return engine.evaluate_with_base_value(text, ctx, a, "opacity", time, 0.0f);
  };
  // A's opacity is 5 × (t − 1) between 1 s and 3 s.
  const struct {
    const char* text;
    double time;
    double rate;
    float expected;
  } cases[] = {
      {"posterizeTime(10, value)", 1.55, 30.0, 2.5f},
      {"posterizeTime(10, value)", 1.59, 30.0, 2.5f},
      {"posterizeTime(10, value)", 1.6, 30.0, 3.0f},
      {"posterizeTime(100, time)", 0.29, 120.0, 0.29f},
      {"posterizeTime(30, time)", 0.55, 30.0, 0.55f},
      {"posterizeTime(0, time)", 0.55, 30.0, 0.55f},
      {"posterizeTime(-5, time)", 0.55, 30.0, 0.55f},
      {"posterizetime(10, value * 2)", 1.55, 30.0, 5.0f},
  };
  for (const auto& x : cases) {
    const auto r = at(x.text, x.time, x.rate);
    ASSERT_TRUE(r) << x.text << ": " << r.error();
    EXPECT_FLOAT_EQ(*r, x.expected) << x.text << " at " << x.time;
  }
  for (const char* text : {"posterizeTime(12)", "posterizeTime(12, value, 1)", "posterizeTime(12, )"}) {
    const auto r = at(text, 1.0);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), "posterizeTime requires 2 arguments (fps, value)");
  }
  // On a 3-D property the variables are the channels and the whole object.
  const CompositionContext ctx(comp, 0.0);
  const Frame frame{ctx, a, "position", {}, 0.0, 0.0f};
  const auto v = try_eval_posterize_time_top_level("posterizeTime(12, value)", frame);
  ASSERT_TRUE(v && *v);
  EXPECT_EQ(**v, Json::array({100.0, 200.0, 0.0}));
  const auto y = try_eval_posterize_time_top_level("posterizeTime(12, y + 1)", frame);
  ASSERT_TRUE(y && *y);
  EXPECT_EQ(**y, 201.0);
  EXPECT_FALSE(try_eval_posterize_time_top_level("posterizeTime(12, value) ", frame));
  EXPECT_FALSE(try_eval_posterize_time_top_level("PosterizeTime(12, value)", frame));
}

TEST_F(ExpressionScriptTest, LayerObjectsAndTheirMembers) {
  const struct {
    const char* text;
    Json expected;
  } cases[] = {
      {"Layer(\"A\").name", "A"},
      {"Layer(\"A\").__layer_index", 3},
      {"Layer(\"A\").Position.X", 100.0},
      {"Layer(\"A\").rotation.z", 0.0},
      {"Layer(\"A\").rotation.x", 0},
      {"Layer(\"A\").opacity", 10.0},
      {"Layer(\"A\").position", Json{{"x", 100.0}, {"y", 200.0}}},
      {"LayerIndex(1).LayerTransform.opacity", 0.5},
      {"Layer(\"A\").LayerTransform.opacity.valueAtTime(2)", 5.0},
  };
  for (const auto& x : cases) expect_json(value(x.text, "opacity", b, 3.0), x.expected, x.text);
  const Outcome whole = value("Layer(\"A\")", "opacity", b, 3.0);
  ASSERT_TRUE(std::holds_alternative<Json>(whole)) << show(whole);
  const Json& object = std::get<Json>(whole);
  EXPECT_EQ(object["__layer_name"], "A");
  EXPECT_EQ(object["scale"], (Json{{"x", 1.0}, {"y", 1.0}}));
  EXPECT_EQ(object["transform"], object["LayerTransform"]);
  EXPECT_TRUE(object["rect"].contains("center"));
  expect_error(value("Layer(\"A\").nothing_here", "opacity", b), "Unknown property 'nothing_here'", "unknown");

  // A 3-D layer's rotation is an object.
  LayerMetadata meta = *comp.get_layer(a);
  meta.is_3d_layer = true;
  ASSERT_TRUE(comp.set_layer(a, meta));
  expect_json(value("Layer(\"A\").rotation", "opacity", b), Json{{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}, "3-D");
}

}  // namespace
}  // namespace quorble::core::expression
