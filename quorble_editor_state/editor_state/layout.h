#pragma once

// The window layout document: the window's inner size, outer position and
// maximised state with the whole dock layout. The editor restores it from
// "layout.json" in the configuration folder at start and writes it there at
// exit; the same document saved anywhere else is a workspace.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/storage/app_paths.h"
#include "editor_state/dock.h"
#include "editor_state/window.h"

namespace quorble::editor_state {

struct EditorState;

// The geometry part of a layout, as applied to the window.
struct WindowGeometry {
  std::optional<std::int32_t> pos_x;
  std::optional<std::int32_t> pos_y;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

// The stored value.
struct PersistentLayout {
  // Inner size in physical pixels.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Outer top-left corner in physical pixels; both or neither.
  std::optional<std::int32_t> pos_x;
  std::optional<std::int32_t> pos_y;
  bool maximized = false;
  DockState dock_state;

  WindowGeometry geometry() const { return {pos_x, pos_y, width, height, maximized}; }
  bool operator==(const PersistentLayout&) const = default;
};

// The limits of every geometry read from a document: width 320..16384,
// height 240..16384, positions -1000000..1000000.
WindowGeometry clamp_window_geometry(WindowGeometry geometry);

struct LayoutError {
  // Nothing: the file does not exist.
  std::optional<api::diagnostics::AppError> store_error;
  // "Layout file does not exist", or the store error's display text.
  std::string display_text() const;
};

// Replaces the dock layout with the document's (normalised) and returns its
// clamped geometry; the window is not touched. A missing, unreadable or
// inconsistent document changes nothing.
tl::expected<WindowGeometry, LayoutError> load_layout(EditorState& state, const std::filesystem::path& path);

// Writes the window's geometry and a normalised copy of the dock layout.
// While maximised, the size and position already stored at `path` are kept.
tl::expected<void, api::diagnostics::AppError> save_layout(const EditorState& state, const WindowHandle& window,
                                                           const std::filesystem::path& path);

// The last layout file, with its legacy fallbacks; failures are logged and
// change nothing.
void load_last_layout(EditorState& state, WindowHandle& window,
                      const api::storage::AppPaths& paths = api::storage::app_paths());
void save_last_layout(const EditorState& state, const WindowHandle& window,
                      const api::storage::AppPaths& paths = api::storage::app_paths());

// Maximises, or restores, sizes and (with both positions) moves the window.
void apply_window_geometry(WindowHandle& window, const WindowGeometry& geometry);

// The stored position when some monitor holds it; else 48 pixels inside
// the top-left corner of the window's monitor (or the primary one).
PhysicalPosition resolve_visible_position(const WindowHandle& window, PhysicalPosition stored);

}  // namespace quorble::editor_state
