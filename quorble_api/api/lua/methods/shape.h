#pragma once

// The shape group: a layer made a parametric shape or a text, and the
// style of shape and text layers changed. Every change replaces the whole
// content with one SetContentCommand.

#include "api/lua/methods/method_types.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/shape.h"

namespace quorble::api::lua::methods::shape {

// The layer's base shape description, or the default one (a white 100 by
// 100 Rect with a black stroke of width 0) when it has no shape content.
tl::expected<core::Shape, MethodError> load_shape_or_default(session::Application& app, core::EntityId layer);
// In-place changes of shape and text contents; other layers are left alone.
tl::expected<void, MethodError> set_fill_color_any(session::Application& app, core::EntityId layer,
                                                   core::Color color);
tl::expected<void, MethodError> set_stroke_color_any(session::Application& app, core::EntityId layer,
                                                     core::Color color);
tl::expected<void, MethodError> set_stroke_width_any(session::Application& app, core::EntityId layer, float width);
tl::expected<void, MethodError> set_text_align_if_text_content(session::Application& app, core::EntityId layer,
                                                               core::TextAlign align);

MethodOutcome set_shape_rect(session::Application& app, const Args& args);
MethodOutcome set_shape_circle(session::Application& app, const Args& args);
MethodOutcome set_shape_size(session::Application& app, const Args& args);
MethodOutcome set_shape_star(session::Application& app, const Args& args);
MethodOutcome set_shape_text(session::Application& app, const Args& args);
MethodOutcome set_shape_path(session::Application& app, const Args& args);
MethodOutcome set_stroke_width(session::Application& app, const Args& args);
MethodOutcome set_stroke_color(session::Application& app, const Args& args);
MethodOutcome set_fill_color(session::Application& app, const Args& args);
MethodOutcome set_roundness(session::Application& app, const Args& args);
MethodOutcome set_trim_start(session::Application& app, const Args& args);
MethodOutcome set_trim_end(session::Application& app, const Args& args);
MethodOutcome set_line_cap(session::Application& app, const Args& args);
MethodOutcome set_line_join(session::Application& app, const Args& args);
MethodOutcome set_text_align(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::shape
