#include "editor_state/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "api/storage/atomic_write.h"
#include "api/storage/settings_stores.h"
#include "core/base/json_write.h"
#include "core/base/log_target.h"
#include "editor_state/dock_json.h"
#include "editor_state/editor_state.h"

namespace quorble::api::storage {

using editor_state::PersistentLayout;

namespace {

constexpr core::JsonFieldSpec kFields[] = {{"width"},     {"height"}, {"pos_x", false},
                                           {"pos_y", false}, {"maximized"}, {"dock_state"}};

template <class T>
core::JsonResult<void> layout_assign(core::JsonResult<T> read, T& out) {
  if (!read) return tl::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

core::JsonResult<void> read_position(const core::Json& v, std::optional<std::int32_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto n = core::read_json_i32(v);
  if (!n) return tl::unexpected(std::move(n.error()));
  out = *n;
  return {};
}

void write_position(core::JsonWriter& w, std::string_view key, const std::optional<std::int32_t>& p) {
  w.key(key);
  if (p) {
    w.number_i64(*p);
  } else {
    w.null();
  }
}

}  // namespace

template <>
struct JsonStoreCodec<PersistentLayout> {
  static void write(core::JsonWriter& w, const PersistentLayout& layout) {
    w.begin_object();
    w.member("width", layout.width);
    w.member("height", layout.height);
    write_position(w, "pos_x", layout.pos_x);
    write_position(w, "pos_y", layout.pos_y);
    w.member("maximized", layout.maximized);
    w.key("dock_state");
    editor_state::write_dock_state_json(w, layout.dock_state);
    w.end_object();
  }

  static core::JsonResult<PersistentLayout> read(const core::Json& v) {
    PersistentLayout layout;
    auto read = core::read_json_record(
        v, "PersistentLayout", kFields, [&](std::size_t i, const core::Json& value) -> core::JsonResult<void> {
          switch (i) {
            case 0: return layout_assign(core::read_json_u32(value), layout.width);
            case 1: return layout_assign(core::read_json_u32(value), layout.height);
            case 2: return read_position(value, layout.pos_x);
            case 3: return read_position(value, layout.pos_y);
            case 4: return layout_assign(core::read_json_bool(value), layout.maximized);
            default: {
              auto dock = editor_state::read_dock_state_json(value);
              if (!dock) return tl::unexpected(std::move(dock.error()));
              // A layout file is outside input: one that does not hang
              // together is refused, never indexed into.
              if (auto problem = editor_state::check_dock_state(*dock)) {
                return tl::unexpected(core::json_custom_error("inconsistent dock layout: " + *problem));
              }
              layout.dock_state = std::move(*dock);
              return {};
            }
          }
        });
    if (!read) return tl::unexpected(std::move(read.error()));
    return layout;
  }
};

}  // namespace quorble::api::storage

namespace quorble::editor_state {

namespace storage = api::storage;

namespace {

constexpr const char* kLogTarget = "quorble_ui::api::layout";
constexpr std::int32_t kPositionLimit = 1000000;
constexpr std::int32_t kMonitorMargin = 48;

storage::AtomicJsonStore<PersistentLayout> layout_store(const std::filesystem::path& path) {
  return storage::named_layout_store<PersistentLayout>(path);
}

// Rounded half away from zero, saturated to i64 (NaN gives 0).
std::int64_t round_saturated(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

struct MonitorRect {
  std::int64_t left;
  std::int64_t top;
  std::int64_t width;
  std::int64_t height;
};

MonitorRect physical_rect(const MonitorInfo& m) {
  return {round_saturated(m.origin_x * m.scale_factor), round_saturated(m.origin_y * m.scale_factor),
          round_saturated(m.width * m.scale_factor), round_saturated(m.height * m.scale_factor)};
}

// start <= v < start + length, computed without overflow.
bool within(std::int64_t v, std::int64_t start, std::int64_t length) {
  const auto wide = static_cast<__int128>(v);
  return wide >= start && wide < static_cast<__int128>(start) + length;
}

std::int32_t saturate_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

void replace_dock_state(EditorState& state, DockState loaded) {
  state.dock_state = std::move(loaded);
  normalize_dock_state(state.dock_state);
}

}  // namespace

WindowGeometry clamp_window_geometry(WindowGeometry g) {
  g.width = std::clamp<std::uint32_t>(g.width, 320, 16384);
  g.height = std::clamp<std::uint32_t>(g.height, 240, 16384);
  if (g.pos_x) g.pos_x = std::clamp(*g.pos_x, -kPositionLimit, kPositionLimit);
  if (g.pos_y) g.pos_y = std::clamp(*g.pos_y, -kPositionLimit, kPositionLimit);
  return g;
}

std::string LayoutError::display_text() const {
  return store_error ? store_error->display_text() : std::string("Layout file does not exist");
}

tl::expected<WindowGeometry, LayoutError> load_layout(EditorState& state, const std::filesystem::path& path) {
  auto loaded = layout_store(path).load();
  if (!loaded) return tl::unexpected(LayoutError{std::move(loaded.error())});
  if (!*loaded) return tl::unexpected(LayoutError{std::nullopt});
  PersistentLayout& layout = (*loaded)->value;
  const WindowGeometry geometry = clamp_window_geometry(layout.geometry());
  replace_dock_state(state, std::move(layout.dock_state));
  return geometry;
}

tl::expected<void, api::diagnostics::AppError> save_layout(const EditorState& state, const WindowHandle& window,
                                                           const std::filesystem::path& path) {
  PersistentLayout layout;
  if (const auto position = window.outer_position()) {
    layout.pos_x = position->x;
    layout.pos_y = position->y;
  }
  layout.maximized = window.is_maximized();
  const PhysicalSize size = window.inner_size();
  layout.width = size.width;
  layout.height = size.height;
  const auto store = layout_store(path);
  if (layout.maximized) {
    // The window reports the maximised frame; keep the size and place it
    // had before, as stored.
    if (auto stored = store.load(); stored && *stored) {
      const PersistentLayout& previous = (*stored)->value;
      layout.width = previous.width;
      layout.height = previous.height;
      layout.pos_x = previous.pos_x;
      layout.pos_y = previous.pos_y;
    }
  }
  layout.dock_state = state.dock_state;
  normalize_dock_state(layout.dock_state);
  // What is written must read back: a layout that does not hang together
  // is not written at all, so the file keeps its previous content.
  if (auto problem = check_dock_state(layout.dock_state)) {
    return tl::unexpected(api::diagnostics::AppError::make("settings.serialize", "settings.save_failed")
                              .with_context("path", storage::path_display(path))
                              .with_context("error", "inconsistent dock layout: " + *problem));
  }
  return store.save(layout);
}

void load_last_layout(EditorState& state, WindowHandle& window, const storage::AppPaths& paths) {
  auto loaded = storage::settings_store<PersistentLayout>(storage::SettingsFile::LastLayout, paths).load();
  if (!loaded) {
    core::target_logger(kLogTarget)->warn("Failed to load last layout: {}", loaded.error().display_text());
    return;
  }
  if (!*loaded) return;
  PersistentLayout& layout = (*loaded)->value;
  const WindowGeometry geometry = clamp_window_geometry(layout.geometry());
  replace_dock_state(state, std::move(layout.dock_state));
  apply_window_geometry(window, geometry);
}

void save_last_layout(const EditorState& state, const WindowHandle& window, const storage::AppPaths& paths) {
  const auto path = storage::settings_store<PersistentLayout>(storage::SettingsFile::LastLayout, paths).path;
  if (auto saved = save_layout(state, window, path); !saved) {
    core::target_logger(kLogTarget)->warn("Failed to save layout: {}", saved.error().display_text());
  }
}

void apply_window_geometry(WindowHandle& window, const WindowGeometry& geometry) {
  if (geometry.maximized) {
    window.set_maximized(true);
    return;
  }
  window.set_maximized(false);
  window.request_inner_size({geometry.width, geometry.height});
  if (geometry.pos_x && geometry.pos_y) {
    window.set_outer_position(resolve_visible_position(window, {*geometry.pos_x, *geometry.pos_y}));
  }
}

PhysicalPosition resolve_visible_position(const WindowHandle& window, PhysicalPosition stored) {
  for (const MonitorInfo& monitor : window.monitors()) {
    const MonitorRect r = physical_rect(monitor);
    if (within(stored.x, r.left, r.width) && within(stored.y, r.top, r.height)) return stored;
  }
  std::optional<MonitorInfo> fallback = window.current_monitor();
  if (!fallback) fallback = window.primary_monitor();
  if (!fallback) return stored;
  const MonitorRect r = physical_rect(*fallback);
  const auto plus_margin = [](std::int64_t v) {
    return saturate_i32(std::min(v, std::numeric_limits<std::int64_t>::max() - kMonitorMargin) + kMonitorMargin);
  };
  return {plus_margin(r.left), plus_margin(r.top)};
}

}  // namespace quorble::editor_state
