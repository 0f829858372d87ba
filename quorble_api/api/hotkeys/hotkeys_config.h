#pragma once

// The per-user key bindings: which bindings each editor action has, their
// defaults, the two reserved bindings no table can take away, the checks a
// new binding must pass, and the file "hotkeys.json" (a settings envelope
// whose value holds "mappings": persisted action id -> list of bindings).

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <tl/expected.hpp>

#include "api/actions/editor_action.h"
#include "api/diagnostics/app_error.h"
#include "api/hotkeys/hotkey.h"
#include "api/storage/app_paths.h"
#include "api/storage/json_store.h"

namespace quorble::api::hotkeys {

using actions::EditorAction;

// An action present with an empty list has no binding; an absent action was
// never configured.
using HotkeysConfig = std::map<EditorAction, std::vector<Hotkey>>;

// Every action with its default bindings, the reserved ones enforced.
HotkeysConfig default_hotkeys_config();

// "Cmd+Shift+P" belongs to show_command_palette and "Cmd+K" to
// show_quick_effect_palette: removed from every other action and put first
// on their own.
void enforce_reserved_hotkeys(HotkeysConfig& config);

// Adds the default bindings of every action the table lacks, leaving out
// each that clashes with a binding already present in an overlapping scope.
void merge_missing_defaults(HotkeysConfig& config);

enum class BindingConflictKind : std::uint8_t {
  ReservedForAction,
  SystemReserved,
  TextInputReserved,
  Conflict,
  SeparatePanels,
};

struct BindingConflict {
  // Every kind but SeparatePanels blocks the assignment.
  bool blocking = true;
  BindingConflictKind kind = BindingConflictKind::Conflict;
  std::optional<EditorAction> action;
  friend bool operator==(const BindingConflict&, const BindingConflict&) = default;
};

// What stands against binding `hotkey` to `action`; empty when it can be
// assigned.
std::vector<BindingConflict> validate_hotkey_assignment(EditorAction action, const Hotkey& hotkey,
                                                        const HotkeysConfig& config);

// The store of "hotkeys.json" in the configuration folder.
storage::AtomicJsonStore<HotkeysConfig> hotkeys_file_store(const storage::AppPaths& paths);

// Never fails: the file, a migrated older file, or the defaults, with the
// missing defaults merged in and the result written back. A broken file is
// moved aside to "hotkeys.corrupt-<seconds>.json"; when it cannot be moved
// aside, the defaults are used in memory only and the user's file is left
// as it is.
HotkeysConfig load_hotkeys(const storage::AppPaths& paths = storage::app_paths());

tl::expected<void, diagnostics::AppError> save_hotkeys(const HotkeysConfig& config,
                                                        const storage::AppPaths& paths = storage::app_paths());

}  // namespace quorble::api::hotkeys

namespace quorble::api::storage {

template <>
struct JsonStoreCodec<hotkeys::HotkeysConfig> {
  // {"mappings": {persisted id: [{"key", "cmd", "ctrl", "alt", "shift",
  // "physical"}, ...]}} with the ids in ascending byte order.
  static void write(core::JsonWriter& writer, const hotkeys::HotkeysConfig& config);
  // The mappings object (or a one-element array holding it); ids of older
  // names give way to the current ones, unknown ids are dropped.
  static core::JsonResult<hotkeys::HotkeysConfig> read(const core::Json& value);
};

}  // namespace quorble::api::storage
