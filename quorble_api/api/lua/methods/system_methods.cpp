#include "api/lua/methods/system_methods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

extern "C" {
#include <lua.h>
}

#include "command/actions/composition.h"
#include "core/base/lua_value.h"
#include "core/components/content/fonts.h"
#include "core/composition/composition.h"

namespace quorble::api::lua {

namespace {

using automation::AutomationCapability;

constexpr std::size_t kDefaultFontLimit = 200;

const char kNoActiveComposition[] = "no active composition";
const char kDurationMessage[] = "composition duration must be finite and greater than zero";
const char kFpsMessage[] = "composition fps must be greater than zero";
const char kSizeMessage[] = "composition width and height must be greater than zero";

tl::expected<const core::Composition*, MethodError> active_composition(const session::Application& app) {
  if (!app.session.active_composition) return tl::unexpected(runtime_error(kNoActiveComposition));
  auto composition = app.active_composition();
  if (!composition) return tl::unexpected(runtime_error(composition.error().text()));
  return *composition;
}

bool valid_duration(double seconds) { return std::isfinite(seconds) && seconds > 0.0; }

// --- Option tables ------------------------------------------------------------

// Reads one key of an option table; nothing (and no error) when absent. The
// value is popped again before returning. Every reader runs the table's
// metamethods under protection: a raising __index reads as absent.
class OptionTable {
 public:
  OptionTable(lua_State* L, int index) : L_(L), index_(index) {}

  tl::expected<std::optional<std::uint32_t>, MethodError> u32(const char* key) const {
    if (!push(key)) return std::optional<std::uint32_t>();
    const int type = lua_type(L_, -1);
    int is_number = 0;
    const double number = type == LUA_TNUMBER || type == LUA_TSTRING ? lua_tonumberx(L_, -1, &is_number) : 0.0;
    std::optional<std::uint32_t> out;
    std::string error;
    if (is_number == 0) {
      error = conversion_error_text(lua_value_type_name(L_, -1), "u32",
                                    "expected number or string coercible to number");
    } else {
      const double truncated = std::trunc(number);
      if (!(truncated >= 0.0 && truncated <= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))) {
        error = conversion_error_text(lua_value_type_name(L_, -1), "u32", "out of range");
      } else {
        out = static_cast<std::uint32_t>(truncated);
      }
    }
    lua_pop(L_, 1);
    if (!error.empty()) return tl::unexpected(external_error(std::move(error)));
    return out;
  }

  tl::expected<std::optional<double>, MethodError> number(const char* key) const {
    if (!push(key)) return std::optional<double>();
    const int type = lua_type(L_, -1);
    int is_number = 0;
    const double value = type == LUA_TNUMBER || type == LUA_TSTRING ? lua_tonumberx(L_, -1, &is_number) : 0.0;
    std::string error;
    if (is_number == 0) {
      error = conversion_error_text(lua_value_type_name(L_, -1), "f64",
                                    "expected number or string coercible to number");
    }
    lua_pop(L_, 1);
    if (!error.empty()) return tl::unexpected(external_error(std::move(error)));
    return std::optional<double>(value);
  }

  // A Lua truth value, as the binding reads booleans.
  std::optional<bool> boolean(const char* key) const {
    if (!push(key)) return std::nullopt;
    const bool value = lua_toboolean(L_, -1) != 0;
    lua_pop(L_, 1);
    return value;
  }

  // A string, or a number as its text.
  tl::expected<std::optional<std::string>, MethodError> text(const char* key) const {
    if (!push(key)) return std::optional<std::string>();
    std::optional<std::string> value;
    std::string error;
    if (lua_type(L_, -1) == LUA_TNUMBER) {
      value = lua_number_text(L_, -1);
    } else if (lua_type(L_, -1) == LUA_TSTRING) {
      value = core::lua_utf8_string(L_, -1);
      if (!value) error = conversion_error_text("string", "String", "invalid utf-8 sequence");
    } else {
      error = conversion_error_text(lua_value_type_name(L_, -1), "String", "expected string or number");
    }
    lua_pop(L_, 1);
    if (!error.empty()) return tl::unexpected(external_error(std::move(error)));
    return value;
  }

  // An array of numbers read up to its border (three for the camera keys).
  tl::expected<std::optional<std::vector<double>>, MethodError> numbers(const char* key) const {
    if (!push(key)) return std::optional<std::vector<double>>();
    std::optional<std::vector<double>> values;
    std::string error;
    if (lua_type(L_, -1) != LUA_TTABLE) {
      error = conversion_error_text(lua_value_type_name(L_, -1), "Vec<f32>", "expected table");
    } else {
      values.emplace();
      const int table = lua_gettop(L_);
      for (std::int64_t i = 1;; ++i) {
        if (!core::lua_get_index_protected(L_, table, i)) break;
        if (lua_isnil(L_, -1)) {
          lua_pop(L_, 1);
          break;
        }
        const auto number = core::lua_coerce_number(L_, -1);
        if (!number) {
          error = conversion_error_text(lua_value_type_name(L_, -1), "f32",
                                        "expected number or string coercible to number");
          lua_pop(L_, 1);
          break;
        }
        lua_pop(L_, 1);
        values->push_back(*number);
        if (values->size() > 16) break;  // only the length matters beyond three
      }
    }
    lua_pop(L_, 1);
    if (!error.empty()) return tl::unexpected(external_error(std::move(error)));
    return values;
  }

 private:
  // Pushes t[key] and answers true when it is not nil; pushes nothing
  // otherwise.
  bool push(const char* key) const {
    if (!core::lua_get_field_protected(L_, index_, key)) return false;
    if (lua_isnil(L_, -1)) {
      lua_pop(L_, 1);
      return false;
    }
    return true;
  }

  lua_State* L_;
  int index_;
};

// Unwraps an option read, returning its error from the enclosing body.
#define QUORBLE_READ_OPTION(name, read)           \
  auto name = (read);                             \
  if (!name) return tl::unexpected(std::move(name.error()))

std::optional<float> finite_f32(double value) {
  const auto narrowed = static_cast<float>(value);
  if (!std::isfinite(narrowed)) return std::nullopt;
  return narrowed;
}

MethodError not_finite(const char* key) { return runtime_error(fmt::format("{} must be a finite number", key)); }

MethodOutcome run_settings(session::Application& app, core::CompositionConfig config) {
  config.msaa_sample_count = normalized_msaa_samples(config.msaa_sample_count);
  auto executed = execute_command(app, std::make_unique<command::SetCompositionConfigCommand>(config));
  if (!executed) return tl::unexpected(std::move(executed.error()));
  return MethodResult{};
}

template <class Step>
MethodOutcome history_step(session::Application& app, Step step) {
  // A read-only run must not change the project through its history.
  if (auto allowed = require_capability(app, AutomationCapability::ProjectEdit); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  auto [active, history] = app.composition_and_history_mut();
  if (auto done = step(history, active); !done) return tl::unexpected(runtime_error(done.error().message));
  if (auto observed = app.session.observe_content_revision(); !observed) {
    return tl::unexpected(runtime_error(observed.error().text()));
  }
  // Unlike an edit run through the facade, a step through the history does
  // not mark a new edit.
  app.session.persistence.edit_signature = app.runtime_edit_activity_signature();
  return MethodResult{};
}

}  // namespace

std::uint32_t normalized_msaa_samples(std::uint32_t samples) noexcept { return samples == 1 ? 1 : 4; }

MethodOutcome list_fonts(lua_State* L, session::Application&, const Args& args) {
  std::optional<std::string> query;
  std::size_t limit = kDefaultFontLimit;
  if (arg_given(args[0])) {
    const OptionTable options(L, arg_stack_index(args[0]));
    // Values of the wrong kind are ignored as if absent.
    if (auto text = options.text("query"); text && *text) query = std::move(**text);
    if (auto number = options.number("limit"); number && *number) {
      const double truncated = std::trunc(**number);
      if (truncated >= 0.0 && truncated < 1e15) limit = static_cast<std::size_t>(truncated);
    }
  }
  limit = std::clamp<std::size_t>(limit, 1, core::fonts::kMaxFontListing);
  const auto fonts = core::fonts::list_system_fonts(
      query ? std::optional<std::string_view>(*query) : std::nullopt, limit);
  nlohmann::json items = nlohmann::json::array();
  for (const core::fonts::FontInfo& font : fonts) {
    items.push_back(nlohmann::json{{"family", font.family},
                                   {"style", font.style},
                                   {"path", font.path},
                                   {"index", static_cast<std::int64_t>(font.index)},
                                   {"format", font.format}});
  }
  return MethodResult{std::move(items)};
}

MethodOutcome undo(session::Application& app, const Args&) {
  return history_step(app, [](command::CommandHistory& history, core::Composition& composition) {
    return history.undo(composition);
  });
}

MethodOutcome redo(session::Application& app, const Args&) {
  return history_step(app, [](command::CommandHistory& history, core::Composition& composition) {
    return history.redo(composition);
  });
}

MethodOutcome set_composition_size(session::Application& app, const Args& args) {
  const auto width = static_cast<std::uint32_t>(arg_u64(args[0]));
  const auto height = static_cast<std::uint32_t>(arg_u64(args[1]));
  if (width == 0 || height == 0) return tl::unexpected(runtime_error(kSizeMessage));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  core::CompositionConfig config = (*composition)->config;
  config.width = width;
  config.height = height;
  return run_settings(app, config);
}

MethodOutcome set_composition_duration(session::Application& app, const Args& args) {
  const double seconds = arg_number(args[0]);
  // The rest of the editor relies on a positive, finite duration.
  if (!valid_duration(seconds)) return tl::unexpected(runtime_error(kDurationMessage));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  core::CompositionConfig config = (*composition)->config;
  config.duration = seconds;
  return run_settings(app, config);
}

MethodOutcome set_composition_fps(session::Application& app, const Args& args) {
  const auto fps = static_cast<std::uint32_t>(arg_u64(args[0]));
  if (fps == 0) return tl::unexpected(runtime_error(kFpsMessage));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  core::CompositionConfig config = (*composition)->config;
  config.frame_rate = fps;
  return run_settings(app, config);
}

MethodOutcome set_composition_options(lua_State* L, session::Application& app, const Args& args) {
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  core::CompositionConfig config = (*composition)->config;
  const OptionTable options(L, arg_stack_index(args[0]));

  QUORBLE_READ_OPTION(width, options.u32("width"));
  QUORBLE_READ_OPTION(height, options.u32("height"));
  config.width = width->value_or(config.width);
  config.height = height->value_or(config.height);
  if (config.width == 0 || config.height == 0) return tl::unexpected(runtime_error(kSizeMessage));
  QUORBLE_READ_OPTION(fps, options.u32("fps"));
  if (*fps) {
    if (**fps == 0) return tl::unexpected(runtime_error(kFpsMessage));
    config.frame_rate = **fps;
  }
  QUORBLE_READ_OPTION(duration, options.number("duration"));
  if (*duration) {
    if (!valid_duration(**duration)) return tl::unexpected(runtime_error(kDurationMessage));
    config.duration = **duration;
  }
  if (auto enabled = options.boolean("msaa_enabled")) config.msaa_enabled = *enabled;
  QUORBLE_READ_OPTION(msaa_samples, options.u32("msaa_samples"));
  if (*msaa_samples) config.msaa_sample_count = **msaa_samples;
  if (auto enabled = options.boolean("motion_blur_enabled")) config.motion_blur_enabled = *enabled;
  QUORBLE_READ_OPTION(blur_samples, options.u32("motion_blur_samples"));
  if (*blur_samples) config.motion_blur_samples = **blur_samples;
  QUORBLE_READ_OPTION(shutter, options.number("motion_blur_shutter_angle"));
  if (*shutter) {
    const auto angle = finite_f32(**shutter);
    if (!angle) return tl::unexpected(not_finite("motion_blur_shutter_angle"));
    config.motion_blur_shutter_angle = *angle;
  }
  const auto read_triple = [&](const char* key, std::array<float, 3>& target) -> tl::expected<void, MethodError> {
    auto values = options.numbers(key);
    if (!values) return tl::unexpected(std::move(values.error()));
    if (!*values) return {};
    if ((*values)->size() != 3) {
      return tl::unexpected(runtime_error(fmt::format("{} must contain three numbers", key)));
    }
    std::array<float, 3> triple{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto value = finite_f32((**values)[i]);
      if (!value) return tl::unexpected(not_finite(key));
      triple[i] = *value;
    }
    target = triple;
    return {};
  };
  if (auto read = read_triple("camera_position", config.camera_position); !read) {
    return tl::unexpected(std::move(read.error()));
  }
  if (auto read = read_triple("camera_rotation", config.camera_rotation_deg); !read) {
    return tl::unexpected(std::move(read.error()));
  }
  QUORBLE_READ_OPTION(fov, options.number("camera_fov"));
  if (*fov) {
    const auto degrees = finite_f32(**fov);
    if (!degrees) return tl::unexpected(not_finite("camera_fov"));
    config.camera_fov_deg = *degrees;
  }
  return run_settings(app, config);
}

MethodOutcome get_time(session::Application& app, const Args&) { return MethodResult{app.playback.time}; }

MethodOutcome set_playing(session::Application& app, const Args& args) {
  const bool playing = std::get<bool>(args[0]);
  double duration = 0.0;
  if (auto composition = app.active_composition()) duration = (*composition)->config.duration;
  app.playback.apply_intent(session::intent::SetPlaying{playing}, duration);
  app.control_requests.emplace_back(session::control::SetPlaying{playing});
  return MethodResult{};
}

MethodOutcome save_screenshot(session::Application& app, const Args& args) {
  if (auto allowed = require_capability(app, AutomationCapability::FileWrite); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  if (!app.session.active_composition) return tl::unexpected(runtime_error(kNoActiveComposition));
  app.control_requests.emplace_back(
      session::control::CaptureCompositionFrame{arg_text(args[0]), app.playback.time, *app.session.active_composition});
  return MethodResult{};
}

MethodOutcome save_screenshot_at(session::Application& app, const Args& args) {
  if (auto allowed = require_capability(app, AutomationCapability::FileWrite); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  app.control_requests.emplace_back(session::control::CaptureFrameAt{arg_text(args[1]), arg_number(args[0])});
  return MethodResult{};
}

MethodOutcome export_composition(lua_State* L, session::Application& app, const Args& args) {
  if (auto allowed = require_capability(app, AutomationCapability::FileWrite); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const core::CompositionConfig& config = (*composition)->config;
  const OptionTable options(L, arg_stack_index(args[0]));

  session::control::ExportComposition request;
  QUORBLE_READ_OPTION(output_dir, options.text("output_dir"));
  if (!*output_dir) return tl::unexpected(runtime_error("render export requires output_dir"));
  request.output_dir = std::move(**output_dir);
  QUORBLE_READ_OPTION(prefix, options.text("filename_prefix"));
  request.filename_prefix = *prefix ? std::move(**prefix) : std::string("frame");
  QUORBLE_READ_OPTION(width, options.u32("width"));
  QUORBLE_READ_OPTION(height, options.u32("height"));
  QUORBLE_READ_OPTION(fps, options.u32("fps"));
  QUORBLE_READ_OPTION(frames, options.u32("duration_frames"));
  request.width = width->value_or(config.width);
  request.height = height->value_or(config.height);
  request.fps = fps->value_or(config.frame_rate);
  if (*frames) {
    request.frame_count = **frames;
  } else {
    // The whole composition at the export's own rate, a started frame
    // counting as one.
    const double count = std::ceil(config.duration * static_cast<double>(request.fps));
    request.frame_count = !(count > 0.0) ? 0u
                          : count >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                              ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(count);
  }
  if (request.width == 0 || request.height == 0 || request.fps == 0 || request.frame_count == 0) {
    return tl::unexpected(runtime_error("render width, height, fps, and duration_frames must be greater than zero"));
  }
  request.video = options.boolean("video").value_or(false);
  if (request.video) {
    if (auto allowed = require_capability(app, AutomationCapability::Encoder); !allowed) {
      return tl::unexpected(std::move(allowed.error()));
    }
  }
  request.composition = (*composition)->id;
  app.control_requests.emplace_back(std::move(request));
  return MethodResult{};
}

MethodOutcome set_time(session::Application& app, const Args& args) {
  const double seconds = arg_number(args[0]);
  if (!std::isfinite(seconds) || seconds < 0.0) {
    return tl::unexpected(runtime_error("timeline time must be a finite non-negative number"));
  }
  if (auto composition = active_composition(app); !composition) return tl::unexpected(std::move(composition.error()));
  app.seek(static_cast<std::uint8_t>(session::TimeChangeReason::FacadeSeek), seconds);
  // The shell clamps the time the same way when it seeks the editor.
  app.control_requests.emplace_back(session::control::SetTime{seconds});
  return MethodResult{};
}

MethodOutcome clear_cache(session::Application& app, const Args&) {
  app.control_requests.emplace_back(session::control::ClearCaches{});
  return MethodResult{};
}

#undef QUORBLE_READ_OPTION

}  // namespace quorble::api::lua
