#include "api/lua/methods/shape.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "api/lua/methods/support.h"
#include "command/actions/layer_content.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"

namespace quorble::api::lua::methods::shape {

namespace {

tl::expected<void, MethodError> replace_content(session::Application& app, core::EntityId layer,
                                                core::Content content) {
  return execute_command(app, std::make_unique<command::SetContentCommand>(layer, std::move(content)));
}

MethodOutcome done(tl::expected<void, MethodError> outcome) {
  if (!outcome) return tl::unexpected(std::move(outcome.error()));
  return MethodResult{};
}

// A NaN or an infinity is never stored in a content.
tl::expected<void, MethodError> require_finite(std::initializer_list<double> values) {
  for (const double value : values) {
    if (!std::isfinite(static_cast<float>(value))) {
      return tl::unexpected(runtime_error("shape values must be finite numbers"));
    }
  }
  return {};
}

core::Shape default_shape() {
  core::Shape shape;
  shape.shape_type = core::ShapeType::Rect{};
  shape.fill_color = core::Color{1.0f, 1.0f, 1.0f, 1.0f};
  shape.stroke_color = core::Color{0.0f, 0.0f, 0.0f, 1.0f};
  shape.width = 100.0f;
  shape.height = 100.0f;
  shape.trim_start = 0.0f;
  shape.trim_end = 1.0f;
  shape.stroke_gap_length = 10.0f;
  shape.stroke_line_cap = core::StrokeLineCap::Round;
  shape.stroke_over_fill = true;
  shape.stroke_line_join = core::StrokeLineJoin::Round;
  return shape;
}

tl::expected<std::optional<core::Content>, MethodError> stored_content(session::Application& app,
                                                                       core::EntityId layer) {
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  return (*composition)->get_content_raw(layer);
}

// The description of a shape layer; nothing for any other layer.
tl::expected<std::optional<core::Shape>, MethodError> stored_shape(session::Application& app, core::EntityId layer) {
  auto content = stored_content(app, layer);
  if (!content) return tl::unexpected(std::move(content.error()));
  if (!*content) return std::optional<core::Shape>();
  const auto* shape = (*content)->get_if<core::ShapeContent>();
  if (shape == nullptr) return std::optional<core::Shape>();
  return std::optional<core::Shape>(shape->base_shape());
}

template <class Change>
tl::expected<void, MethodError> rebuild(session::Application& app, core::EntityId layer, bool any_layer,
                                        Change change) {
  auto shape = stored_shape(app, layer);
  if (!shape) return tl::unexpected(std::move(shape.error()));
  if (!*shape && !any_layer) return {};
  core::Shape description = *shape ? std::move(**shape) : default_shape();
  change(description);
  return replace_content(app, layer, core::Content(core::ShapeContent::from_legacy(std::move(description))));
}

// Runs `change` on a copy of a shape or text content (text only when
// `text_only`), then replaces the content with the copy.
template <class Change>
tl::expected<void, MethodError> change_in_place(session::Application& app, core::EntityId layer, bool text_only,
                                                Change change) {
  auto content = stored_content(app, layer);
  if (!content) return tl::unexpected(std::move(content.error()));
  if (!*content) return {};
  core::Content copy = std::move(**content);
  if (auto* text = copy.get_if<core::TextContent>()) {
    change(*text);
  } else if (auto* shape = copy.get_if<core::ShapeContent>(); shape != nullptr && !text_only) {
    change(*shape);
  } else {
    return {};
  }
  return replace_content(app, layer, std::move(copy));
}

core::TextAlign align_from_code(std::uint64_t code) {
  if (code == 1) return core::TextAlign::Center;
  if (code == 2) return core::TextAlign::Right;
  return core::TextAlign::Left;
}

core::Color color_of(const Args& args) {
  return core::Color{static_cast<float>(arg_number(args[1])), static_cast<float>(arg_number(args[2])),
                     static_cast<float>(arg_number(args[3])), static_cast<float>(arg_number(args[4]))};
}

// A coordinate of a path point table: a number or a numeric string, else 0.
tl::expected<float, MethodError> coordinate(const nlohmann::json& table, const char* key) {
  const auto it = table.find(key);
  if (it == table.end()) return 0.0f;
  auto number = value_as_number(*it, "f32");
  if (!number) return 0.0f;
  const auto value = static_cast<float>(*number);
  if (!std::isfinite(value)) return tl::unexpected(runtime_error("path coordinates must be finite numbers"));
  return value;
}

tl::expected<core::Path, MethodError> parse_path(const ScriptValue& list) {
  if (list.failure) return tl::unexpected(runtime_error(*list.failure));
  core::Path path;
  if (!list.value.is_array()) return path;
  for (const nlohmann::json& element : list.value) {
    if (!element.is_object() && !element.is_array()) {
      return tl::unexpected(runtime_error("path points must be tables"));
    }
    if (!element.is_object()) {  // an array-shaped table has no "type": Close
      path.segments.push_back(core::PathSegment::close());
      continue;
    }
    std::string type = "Close";
    if (const auto it = element.find("type"); it != element.end()) {
      if (auto text = value_as_text(*it)) type = std::move(*text);
    }
    const auto point = [&](const char* x, const char* y) -> tl::expected<core::Vec2, MethodError> {
      auto px = coordinate(element, x);
      if (!px) return tl::unexpected(std::move(px.error()));
      auto py = coordinate(element, y);
      if (!py) return tl::unexpected(std::move(py.error()));
      return core::Vec2{*px, *py};
    };
    if (type == "MoveTo" || type == "LineTo") {
      auto p = point("x", "y");
      if (!p) return tl::unexpected(std::move(p.error()));
      path.segments.push_back(type == "MoveTo" ? core::PathSegment::move_to(*p) : core::PathSegment::line_to(*p));
    } else if (type == "QuadTo") {
      auto c = point("cpx", "cpy");
      if (!c) return tl::unexpected(std::move(c.error()));
      auto p = point("x", "y");
      if (!p) return tl::unexpected(std::move(p.error()));
      path.segments.push_back(core::PathSegment::quad_to(*c, *p));
    } else if (type == "CubicTo") {
      auto c1 = point("cp1x", "cp1y");
      if (!c1) return tl::unexpected(std::move(c1.error()));
      auto c2 = point("cp2x", "cp2y");
      if (!c2) return tl::unexpected(std::move(c2.error()));
      auto p = point("x", "y");
      if (!p) return tl::unexpected(std::move(p.error()));
      path.segments.push_back(core::PathSegment::cubic_to(*c1, *c2, *p));
    } else if (type == "Close") {
      path.segments.push_back(core::PathSegment::close());
    }
  }
  return path;
}

tl::expected<core::EntityId, MethodError> layer_of(session::Application& app, const Args& args) {
  return resolve_entity_id(app, arg_u64(args[0]));
}

template <class Change>
MethodOutcome rebuild_method(session::Application& app, const Args& args, bool any_layer,
                             std::initializer_list<double> numbers, Change change) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  if (auto finite = require_finite(numbers); !finite) return tl::unexpected(std::move(finite.error()));
  return done(rebuild(app, *layer, any_layer, change));
}

}  // namespace

tl::expected<core::Shape, MethodError> load_shape_or_default(session::Application& app, core::EntityId layer) {
  auto shape = stored_shape(app, layer);
  if (!shape) return tl::unexpected(std::move(shape.error()));
  return *shape ? std::move(**shape) : default_shape();
}

tl::expected<void, MethodError> set_fill_color_any(session::Application& app, core::EntityId layer,
                                                   core::Color color) {
  return change_in_place(app, layer, false,
                         [&](auto& content) { content.fill_color.set_base(core::ColorValue::make_solid(color)); });
}

tl::expected<void, MethodError> set_stroke_color_any(session::Application& app, core::EntityId layer,
                                                     core::Color color) {
  return change_in_place(app, layer, false,
                         [&](auto& content) { content.stroke_color.set_base(core::ColorValue::make_solid(color)); });
}

tl::expected<void, MethodError> set_stroke_width_any(session::Application& app, core::EntityId layer, float width) {
  return change_in_place(app, layer, false, [&](auto& content) { content.stroke_width.set_base(width); });
}

tl::expected<void, MethodError> set_text_align_if_text_content(session::Application& app, core::EntityId layer,
                                                               core::TextAlign align) {
  return change_in_place(app, layer, true, [&](auto& content) {
    if constexpr (requires { content.align; }) content.align.set_base(align);
  });
}

MethodOutcome set_shape_rect(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  return done(replace_content(app, *layer, core::Content(core::ShapeContent{})));
}

MethodOutcome set_shape_circle(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  return done(replace_content(app, *layer, core::Content(core::ShapeContent::new_circle())));
}

MethodOutcome set_shape_size(session::Application& app, const Args& args) {
  const double width = arg_number(args[1]);
  const double height = arg_number(args[2]);
  return rebuild_method(app, args, true, {width, height}, [&](core::Shape& shape) {
    shape.width = static_cast<float>(width);
    shape.height = static_cast<float>(height);
  });
}

MethodOutcome set_shape_star(session::Application& app, const Args& args) {
  const auto points = static_cast<std::uint32_t>(arg_u64(args[1]));
  const double inner = arg_number(args[2]);
  return rebuild_method(app, args, true, {inner}, [&](core::Shape& shape) {
    shape.shape_type = core::ShapeType::Star{points, static_cast<float>(inner)};
  });
}

MethodOutcome set_shape_text(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  const double font_size = arg_number(args[2]);
  const double line_height = arg_given(args[5]) ? arg_number(args[5]) : 1.2;
  if (auto finite = require_finite({font_size, line_height}); !finite) return tl::unexpected(std::move(finite.error()));
  const core::TextAlign align = arg_given(args[4]) ? align_from_code(arg_u64(args[4])) : core::TextAlign::Left;
  std::string font_path = arg_given(args[3]) ? arg_text(args[3]) : std::string();
  return done(replace_content(app, *layer,
                              core::Content(core::TextContent::default_with(arg_text(args[1]),
                                                                            static_cast<float>(font_size),
                                                                            std::move(font_path), align,
                                                                            static_cast<float>(line_height)))));
}

MethodOutcome set_shape_path(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  auto path = parse_path(arg_value(args[1]));
  if (!path) return tl::unexpected(std::move(path.error()));
  return done(rebuild(app, *layer, true, [&](core::Shape& shape) {
    shape.shape_type = core::ShapeType::Custom{std::move(*path)};
  }));
}

MethodOutcome set_stroke_width(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  const double width = arg_number(args[1]);
  if (auto finite = require_finite({width}); !finite) return tl::unexpected(std::move(finite.error()));
  return done(set_stroke_width_any(app, *layer, static_cast<float>(width)));
}

MethodOutcome set_stroke_color(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  const core::Color color = color_of(args);
  if (auto finite = require_finite({color.r, color.g, color.b, color.a}); !finite) {
    return tl::unexpected(std::move(finite.error()));
  }
  return done(set_stroke_color_any(app, *layer, color));
}

MethodOutcome set_fill_color(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  const core::Color color = color_of(args);
  if (auto finite = require_finite({color.r, color.g, color.b, color.a}); !finite) {
    return tl::unexpected(std::move(finite.error()));
  }
  return done(set_fill_color_any(app, *layer, color));
}

MethodOutcome set_roundness(session::Application& app, const Args& args) {
  const double value = arg_number(args[1]);
  return rebuild_method(app, args, false, {value},
                        [&](core::Shape& shape) { shape.roundness = static_cast<float>(value); });
}

MethodOutcome set_trim_start(session::Application& app, const Args& args) {
  const double value = arg_number(args[1]);
  return rebuild_method(app, args, false, {value},
                        [&](core::Shape& shape) { shape.trim_start = static_cast<float>(value); });
}

MethodOutcome set_trim_end(session::Application& app, const Args& args) {
  const double value = arg_number(args[1]);
  return rebuild_method(app, args, false, {value},
                        [&](core::Shape& shape) { shape.trim_end = static_cast<float>(value); });
}

MethodOutcome set_line_cap(session::Application& app, const Args& args) {
  const std::uint64_t code = arg_u64(args[1]);
  return rebuild_method(app, args, false, {}, [&](core::Shape& shape) {
    shape.stroke_line_cap = code == 0 ? core::StrokeLineCap::Butt : core::StrokeLineCap::Round;
  });
}

MethodOutcome set_line_join(session::Application& app, const Args& args) {
  const std::uint64_t code = arg_u64(args[1]);
  return rebuild_method(app, args, false, {}, [&](core::Shape& shape) {
    shape.stroke_line_join = code == 0   ? core::StrokeLineJoin::Miter
                             : code == 2 ? core::StrokeLineJoin::Bevel
                                         : core::StrokeLineJoin::Round;
  });
}

MethodOutcome set_text_align(session::Application& app, const Args& args) {
  auto layer = layer_of(app, args);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  return done(set_text_align_if_text_content(app, *layer, align_from_code(arg_u64(args[1]))));
}

}  // namespace quorble::api::lua::methods::shape
