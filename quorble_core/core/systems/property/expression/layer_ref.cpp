// Layer references: Layer("name").path, LayerFixed('name').path,
// LayerIndex(n).path and LayerIndex(+k).path read as one number, and the
// layer-bounds pseudo-properties.

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/text.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/property/address.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/systems/property/expression/scalar_eval.h"

namespace quorble::core::expression {
namespace {

bool layer_ref_is_path_character(char32_t c) {
  return c == U'.' || c == U'[' || c == U']' || c == U'_' || is_alphabetic(c) || is_numeric(c);
}

// The longest run of path characters at the start of the text.
std::string_view path_run(std::string_view text) {
  for (auto it = Utf8View(text).begin(); it != Utf8View(text).end(); ++it) {
    if (!layer_ref_is_path_character(*it)) return text.substr(0, it.offset());
  }
  return text;
}

using Bounds = LayerBounds;

float fmin_number(float a, float b) { return std::fmin(a, b); }
float fmax_number(float a, float b) { return std::fmax(a, b); }

}  // namespace

std::optional<LayerBounds> evaluate_layer_bounds(const EvaluationContext& ctx, EntityId layer, bool source,
                                                 double time) {
  const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
  if (cc == nullptr) return std::nullopt;
  const Box box = source ? layer_local_aabb_at(*cc, layer, time) : evaluate_layer_aabb_at(*cc, layer, time);
  return Bounds{fmin_number(box[0], box[2]), fmax_number(box[0], box[2]), fmin_number(box[1], box[3]),
                fmax_number(box[1], box[3])};
}

namespace {

std::optional<Bounds> layer_bounds(const EvaluationContext& ctx, EntityId layer, bool source, double time) {
  return evaluate_layer_bounds(ctx, layer, source, time);
}

constexpr std::string_view kGradientSuffixes[] = {".center.x", ".center.y", ".angle", ".length", ".radius",
                                                  ".blend",    ".x1",       ".y1",    ".x2",     ".y2"};

float gradient_field(const ColorValue& v, std::string_view suffix) {
  const GradientPoints points = v.gradient_points();
  if (suffix == ".center.x") return v.gradient_center.x;
  if (suffix == ".center.y") return v.gradient_center.y;
  if (suffix == ".angle") return v.gradient_angle;
  if (suffix == ".length") return v.gradient_length;
  if (suffix == ".radius") return v.gradient_radius;
  if (suffix == ".blend") return std::fmin(std::fmax(v.gradient_radius, 0.0f), 100.0f);
  if (suffix == ".x1") return points.start.x;
  if (suffix == ".y1") return points.start.y;
  if (suffix == ".x2") return points.end.x;
  return points.end.y;
}

std::string channel_message(std::string_view kind, std::string_view path, std::string_view letters) {
  return fmt::format("{} 型はスカラープロパティに直接使用できません。'{}' に {} でチャンネルを指定してください", kind,
                     path, letters);
}

}  // namespace

Result<ResolvedLayerRef> resolve_layer_ref(std::string_view text, const EvaluationContext& ctx,
                                           EntityId current, double time) {
  std::string_view function;
  if (text.size() >= 11 && text.starts_with("LayerIndex(")) {
    function = "LayerIndex";
  } else if (text.size() >= 11 && text.starts_with("LayerFixed(")) {
    function = "LayerFixed";
  } else if (text.size() >= 6 && text.starts_with("Layer(")) {
    function = "Layer";
  } else {
    return fail("Invalid layer reference syntax");
  }
  std::string_view rest = trim_white_space_start(text.substr(function.size() + 1));
  ResolvedLayerRef out;
  if (function == "LayerIndex") {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return fail("Missing ')'");
    const std::string_view arg = trim(rest.substr(0, close));
    rest = rest.substr(close + 1);
    const auto invalid = [&] { return fail(fmt::format("LayerIndex: '{}' is not a valid integer", arg)); };
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '+')) {
      const std::string_view digits = arg.substr(1);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return invalid();
      std::int64_t offset = 0;
      const char* first = arg[0] == '-' ? arg.data() : digits.data();
      const auto r = std::from_chars(first, arg.data() + arg.size(), offset);
      if (r.ec != std::errc{}) return invalid();
      const auto layer = find_entity_by_relative_index(ctx, current, offset);
      if (!layer) return fail(fmt::format("LayerIndex: relative offset {} is out of range", offset));
      out.entity = *layer;
    } else {
      if (arg.empty() || arg.find_first_not_of("0123456789") != std::string_view::npos) return invalid();
      std::uint64_t n = 0;
      const auto r = std::from_chars(arg.data(), arg.data() + arg.size(), n);
      if (r.ec != std::errc{}) return invalid();
      const auto layer = n == 0 ? std::nullopt : layer_at_order_index(ctx, static_cast<std::size_t>(n - 1));
      if (!layer) return fail(fmt::format("LayerIndex: index {} out of range", n));
      out.entity = *layer;
    }
  } else {
    if (rest.empty()) return fail("Unexpected end");
    if (rest[0] != '"' && rest[0] != '\'') return fail(fmt::format("{}: argument must be a quoted string", function));
    const std::size_t close = rest.find(rest[0], 1);
    if (close == std::string_view::npos) return fail("Missing closing quote");
    const std::string_view name = rest.substr(1, close - 1);
    rest = trim_white_space_start(rest.substr(close + 1));
    if (rest.empty() || rest[0] != ')') return fail("Missing ')'");
    rest = rest.substr(1);
    const auto layer = find_entity_by_name_at(ctx, name, time);
    if (!layer) return fail(fmt::format("Layer '{}' not found", name));
    out.entity = *layer;
  }
  rest = trim_white_space_start(rest);
  if (rest.empty()) return out;
  if (rest[0] != '.') return fail(fmt::format("Unexpected token after {}(...)", function));
  out.property_path = std::string(path_run(trim_white_space_start(rest.substr(1))));
  return out;
}

Result<float> evaluate_layer_reference(std::string_view text, const Frame& frame) {
  auto resolved = resolve_layer_ref(text, frame.ctx, frame.entity, frame.time);
  if (!resolved) return fail(std::move(resolved.error()));
  return evaluate_resolved_layer_reference(frame, resolved->entity, resolved->property_path);
}

Result<float> evaluate_resolved_layer_reference(const Frame& frame, EntityId target, std::string_view path) {
  const EvaluationContext& ctx = frame.ctx;
  const double time = frame.time;
  if (layer_ref_path_requires_component_prefix(path)) {
    return fail(fmt::format(
        "Layer reference must use an explicit component path (e.g. Layer(\"name\").LayerTransform.opacity "
        "or Layer(\"name\").Content.width), not bare '{}'",
        path));
  }
  for (std::string_view suffix : kGradientSuffixes) {
    if (path.size() < suffix.size() || !path.ends_with(suffix)) continue;
    const std::string base = expression_path_to_stack_name(target, path.substr(0, path.size() - suffix.size()),
                                                           std::nullopt);
    if (has_color_value_property(ctx, target, base)) {
      return gradient_field(evaluate_color_value_at_name(ctx, target, base, time), suffix);
    }
    break;
  }
  std::string name = expression_path_to_stack_name(target, path, std::nullopt);
  if (name.empty()) return fail("Empty property name");
  if (const auto rect = try_evaluate_layer_rect_property(ctx, target, name, time)) return *rect;
  if (auto indexed = try_evaluate_indexed_color_reference(ctx, target, path, time)) {
    if (!*indexed) return fail(std::move(indexed->error()));
    const IndexedColor& c = **indexed;
    switch (c.channel) {
      case 'r': return c.color.r;
      case 'g': return c.color.g;
      case 'b': return c.color.b;
      case 'a': return c.color.a;
      default: return fail(fmt::format("Color '{}' requires .r/.g/.b/.a when used as a scalar", path));
    }
  }
  if (!has_channel_accessor_suffix(path)) {
    if (is_color_property(ctx, target, name)) {
      if (!is_color_channel_property_name(frame.name)) return fail(channel_message("Color", path, ".r/.g/.b/.a"));
      resolve_composite_suffix(name, frame.name);
    } else if (is_vec3_compound_property_name(name)) {
      if (!is_vec2_channel_property_name(frame.name)) return fail(channel_message("Vector3", path, ".x / .y / .z"));
      resolve_composite_suffix(name, frame.name);
    } else if (has_vec2_property(ctx, target, name) || has_vec2_style_channels(ctx, target, name)) {
      if (!is_vec2_channel_property_name(frame.name)) return fail(channel_message("Vector2", path, ".x または .y"));
      resolve_composite_suffix(name, frame.name);
    }
  }
  std::string read;
  if (has_numeric_property(ctx, target, name)) {
    read = std::move(name);
  } else if (has_numeric_property(ctx, target, path)) {
    read = std::string(path);
  } else {
    return fail(fmt::format("Unknown property '{}' (use explicit component paths like LayerTransform.opacity)", path));
  }
  for (const auto& [layer, entry] : frame.stack) {
    if (layer == target && entry == read) return fail("Circular reference detected");
  }
  return evaluate_f32_at_name(ctx, target, read, time);
}

std::optional<float> try_evaluate_layer_rect_property(const EvaluationContext& ctx, EntityId layer,
                                                      std::string_view name, double time) {
  if (name.empty()) return std::nullopt;
  const std::string lower = ascii_lower(name);
  std::string_view rest = lower;
  bool source = false;
  if (rest.starts_with("rect.")) {
    rest.remove_prefix(5);
  } else if (rest.starts_with("bounds.")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("source_rect.")) {
    rest.remove_prefix(12);
    source = true;
  } else if (rest.starts_with("sourcerect.")) {
    rest.remove_prefix(11);
    source = true;
  } else {
    return std::nullopt;
  }
  auto is = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
      if (rest == n) return true;
    }
    return false;
  };
  enum class Pick { CenterX, CenterY, Width, Height, Left, Right, Top, Bottom };
  Pick pick;
  if (is({"x", "cx", "center_x", "center.x"})) pick = Pick::CenterX;
  else if (is({"y", "cy", "center_y", "center.y"})) pick = Pick::CenterY;
  else if (is({"w", "width"})) pick = Pick::Width;
  else if (is({"h", "height"})) pick = Pick::Height;
  else if (is({"left", "x_min", "min_x", "top_left.x", "bottom_left.x"})) pick = Pick::Left;
  else if (is({"right", "x_max", "max_x", "top_right.x", "bottom_right.x"})) pick = Pick::Right;
  else if (is({"top", "y_max", "max_y", "top_left.y", "top_right.y"})) pick = Pick::Top;
  else if (is({"bottom", "y_min", "min_y", "bottom_left.y", "bottom_right.y"})) pick = Pick::Bottom;
  else return std::nullopt;
  const auto b = layer_bounds(ctx, layer, source, time);
  if (!b) return std::nullopt;
  switch (pick) {
    case Pick::CenterX: return (b->left + b->right) / 2.0f;
    case Pick::CenterY: return (b->bottom + b->top) / 2.0f;
    case Pick::Width: return b->right - b->left;
    case Pick::Height: return b->top - b->bottom;
    case Pick::Left: return b->left;
    case Pick::Right: return b->right;
    case Pick::Top: return b->top;
    case Pick::Bottom: return b->bottom;
  }
  return std::nullopt;
}

Json make_layer_rect_object(const EvaluationContext& ctx, EntityId layer, bool source, double time) {
  const Bounds b = layer_bounds(ctx, layer, source, time).value_or(Bounds{0, 0, 0, 0});
  auto number = [](float v) { return finite_number(static_cast<double>(v)); };
  auto point = [&](float x, float y) { return Json{{"x", number(x)}, {"y", number(y)}}; };
  const float cx = (b.left + b.right) / 2.0f;
  const float cy = (b.bottom + b.top) / 2.0f;
  Json out = Json::object();
  out["left"] = number(b.left);
  out["right"] = number(b.right);
  out["bottom"] = number(b.bottom);
  out["top"] = number(b.top);
  out["width"] = number(b.right - b.left);
  out["height"] = number(b.top - b.bottom);
  out["center_x"] = number(cx);
  out["center_y"] = number(cy);
  out["center"] = point(cx, cy);
  out["top_left"] = point(b.left, b.top);
  out["top_right"] = point(b.right, b.top);
  out["bottom_left"] = point(b.left, b.bottom);
  out["bottom_right"] = point(b.right, b.bottom);
  return out;
}

}  // namespace quorble::core::expression
