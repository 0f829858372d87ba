#include "api/hotkeys/hotkeys_config.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "api/storage/settings_stores.h"
#include "core/base/log_target.h"

namespace quorble::api::hotkeys {

namespace {

using actions::all_action_descriptors;
using actions::descriptor;

[[noreturn]] void hotkeys_config_stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

spdlog::logger& hotkeys_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_api::hotkeys");
  return *logger;
}

Hotkey parse_builtin(std::string_view text) {
  auto parsed = Hotkey::from_str(text);
  if (!parsed) hotkeys_config_stop("invalid default hotkey: " + std::string(text));
  return *parsed;
}

std::vector<Hotkey> default_bindings(EditorAction action) {
  std::vector<Hotkey> out;
  for (std::string_view text : descriptor(action).default_hotkeys) out.push_back(parse_builtin(text));
  return out;
}

const std::pair<EditorAction, Hotkey>* reserved_bindings() {
  static const std::pair<EditorAction, Hotkey> reserved[2] = {
      {EditorAction::ShowCommandPalette, parse_builtin("Cmd+Shift+P")},
      {EditorAction::ShowQuickEffectPalette, parse_builtin("Cmd+K")},
  };
  return reserved;
}

const std::vector<Hotkey>& system_shortcuts() {
  static const std::vector<Hotkey> shortcuts = [] {
    std::vector<Hotkey> out;
    for (std::string_view text :
         {"Cmd+Q", "Cmd+W", "Cmd+H", "Cmd+M", "Cmd+Space", "Cmd+Tab", "Ctrl+Space", "Cmd+Alt+Escape"}) {
      out.push_back(parse_builtin(text));
    }
    return out;
  }();
  return shortcuts;
}

bool has_binding(const std::vector<Hotkey>& list, const Hotkey& hotkey) {
  return std::any_of(list.begin(), list.end(), [&](const Hotkey& h) { return same_hotkey_binding(h, hotkey); });
}

}  // namespace

HotkeysConfig default_hotkeys_config() {
  HotkeysConfig config;
  for (const auto& d : all_action_descriptors()) config[d.action] = default_bindings(d.action);
  enforce_reserved_hotkeys(config);
  return config;
}

void enforce_reserved_hotkeys(HotkeysConfig& config) {
  for (int i = 0; i < 2; ++i) {
    const auto& [owner, hotkey] = reserved_bindings()[i];
    for (auto& [action, list] : config) {
      if (action == owner) continue;
      std::erase_if(list, [&](const Hotkey& h) { return same_hotkey_binding(h, hotkey); });
    }
    std::vector<Hotkey>& own = config[owner];
    if (!has_binding(own, hotkey)) own.insert(own.begin(), hotkey);
  }
}

void merge_missing_defaults(HotkeysConfig& config) {
  std::vector<std::pair<EditorAction, Hotkey>> taken;
  for (const auto& [action, list] : config) {
    for (const Hotkey& h : list) taken.emplace_back(action, h);
  }
  for (const auto& d : all_action_descriptors()) {
    if (config.count(d.action) != 0) continue;
    std::vector<Hotkey> kept;
    for (const Hotkey& h : default_bindings(d.action)) {
      const bool clashes = std::any_of(taken.begin(), taken.end(), [&](const auto& pair) {
        return same_hotkey_binding(pair.second, h) && descriptor(pair.first).scope.overlaps(d.scope);
      });
      if (!clashes) kept.push_back(h);
    }
    for (const Hotkey& h : kept) taken.emplace_back(d.action, h);
    config[d.action] = std::move(kept);
  }
  enforce_reserved_hotkeys(config);
}

std::vector<BindingConflict> validate_hotkey_assignment(EditorAction action, const Hotkey& hotkey,
                                                        const HotkeysConfig& config) {
  std::vector<BindingConflict> out;
  if (const auto reserved = actions::action_for_reserved_hotkey(hotkey); reserved && *reserved != action) {
    out.push_back({true, BindingConflictKind::ReservedForAction, *reserved});
  }
  if (has_binding(system_shortcuts(), hotkey)) out.push_back({true, BindingConflictKind::SystemReserved, std::nullopt});
  const actions::ActionScope& scope = descriptor(action).scope;
  if (scope.kind == actions::ScopeKind::Global && conflicts_with_text_input(hotkey)) {
    out.push_back({true, BindingConflictKind::TextInputReserved, std::nullopt});
  }
  for (const auto& [other, list] : config) {
    if (other == action || !has_binding(list, hotkey)) continue;
    const actions::ActionScope& other_scope = descriptor(other).scope;
    const bool apart = scope.kind == actions::ScopeKind::Panels && other_scope.kind == actions::ScopeKind::Panels &&
                       !scope.overlaps(other_scope);
    out.push_back(apart ? BindingConflict{false, BindingConflictKind::SeparatePanels, other}
                        : BindingConflict{true, BindingConflictKind::Conflict, other});
  }
  return out;
}

storage::AtomicJsonStore<HotkeysConfig> hotkeys_file_store(const storage::AppPaths& paths) {
  return storage::hotkeys_store<HotkeysConfig>(paths);
}

HotkeysConfig load_hotkeys(const storage::AppPaths& paths) {
  const auto store = hotkeys_file_store(paths);
  HotkeysConfig config;
  bool may_write = true;
  if (storage::store_detail::file_exists(store.path)) {
    auto read = store.read_path(store.schema_version, store.path);
    if (read) {
      config = std::move(*read);
    } else {
      hotkeys_log().warn("Failed to load hotkeys: {}", read.error().display_text());
      // The user's only copy is never overwritten: when it cannot be moved
      // aside, the defaults live in memory until it can.
      may_write = storage::store_detail::quarantine(store.path).has_value();
      config = default_hotkeys_config();
    }
  } else if (const auto legacy = storage::store_detail::first_existing(store.legacy_paths)) {
    auto read = store.read_path(store.schema_version, *legacy);
    if (read && store.save(*read)) {
      config = std::move(*read);
    } else {
      config = default_hotkeys_config();
    }
  } else {
    config = default_hotkeys_config();
  }
  merge_missing_defaults(config);
  if (may_write) {
    if (auto saved = store.save(config); !saved) {
      hotkeys_log().warn("Failed to save hotkeys: {}", saved.error().display_text());
    }
  }
  return config;
}

tl::expected<void, diagnostics::AppError> save_hotkeys(const HotkeysConfig& config, const storage::AppPaths& paths) {
  return hotkeys_file_store(paths).save(config);
}

}  // namespace quorble::api::hotkeys

namespace quorble::api::storage {

namespace {

using hotkeys::Hotkey;
using hotkeys::HotkeysConfig;

constexpr core::JsonFieldSpec kHotkeyFields[] = {{"key"}, {"cmd"}, {"ctrl"}, {"alt"}, {"shift"}, {"physical"}};
constexpr core::JsonFieldSpec kWireFields[] = {{"mappings"}};

core::JsonResult<Hotkey> read_hotkey(const core::Json& v) {
  Hotkey h;
  auto read = core::read_json_record(v, "Hotkey", kHotkeyFields, [&](std::size_t field, const core::Json& value)
                                                                      -> core::JsonResult<void> {
    if (field == 0) {
      auto key = core::read_json_string(value);
      if (!key) return tl::unexpected(std::move(key.error()));
      h.key = std::move(*key);
      return {};
    }
    auto flag = core::read_json_bool(value);
    if (!flag) return tl::unexpected(std::move(flag.error()));
    bool* const flags[] = {&h.cmd, &h.ctrl, &h.alt, &h.shift, &h.physical};
    *flags[field - 1] = *flag;
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return h;
}

core::JsonResult<HotkeysConfig> read_mappings(const core::Json& mappings) {
  if (!mappings.is_object()) return tl::unexpected(core::json_invalid_type(mappings, "a map"));
  HotkeysConfig config;
  // Older names wait until every current id is in: a binding stored under
  // the current id always wins, then an older dotted id, then an undotted one.
  std::vector<std::pair<actions::EditorAction, std::vector<Hotkey>>> dotted;
  std::vector<std::pair<actions::EditorAction, std::vector<Hotkey>>> undotted;
  for (auto it = mappings.begin(); it != mappings.end(); ++it) {
    std::vector<Hotkey> chords;
    auto read = core::read_json_sequence(it.value(), [&](std::size_t, const core::Json& element) -> core::JsonResult<void> {
      auto chord = read_hotkey(element);
      if (!chord) return tl::unexpected(std::move(chord.error()));
      chords.push_back(std::move(*chord));
      return {};
    });
    if (!read) return tl::unexpected(std::move(read.error()).within(it.key()));
    const std::string& id = it.key();
    const auto action = actions::action_from_persisted_id(id);
    if (!action) continue;
    if (id == actions::persisted_id(*action)) {
      config[*action] = std::move(chords);
    } else if (id.starts_with("action.") && id.size() > 7) {
      dotted.emplace_back(*action, std::move(chords));
    } else {
      undotted.emplace_back(*action, std::move(chords));
    }
  }
  for (auto* waiting : {&dotted, &undotted}) {
    for (auto& [action, chords] : *waiting) config.try_emplace(action, std::move(chords));
  }
  return config;
}

}  // namespace

void JsonStoreCodec<HotkeysConfig>::write(core::JsonWriter& w, const HotkeysConfig& config) {
  std::vector<std::pair<std::string, const std::vector<Hotkey>*>> entries;
  for (const auto& [action, list] : config) entries.emplace_back(actions::persisted_id(action), &list);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  w.begin_object();
  w.key("mappings");
  w.begin_object();
  for (const auto& [id, list] : entries) {
    w.key(id);
    w.begin_array();
    for (const Hotkey& h : *list) {
      w.begin_object();
      w.member("key", h.key);
      w.member("cmd", h.cmd);
      w.member("ctrl", h.ctrl);
      w.member("alt", h.alt);
      w.member("shift", h.shift);
      w.member("physical", h.physical);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
  w.end_object();
}

core::JsonResult<HotkeysConfig> JsonStoreCodec<HotkeysConfig>::read(const core::Json& value) {
  const core::Json* mappings = nullptr;
  auto read = core::read_json_record(value, "HotkeysConfigWire", kWireFields,
                                     [&](std::size_t, const core::Json& v) -> core::JsonResult<void> {
                                       mappings = &v;
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  auto config = read_mappings(*mappings);
  if (!config) return tl::unexpected(std::move(config.error()).within("mappings"));
  return config;
}

}  // namespace quorble::api::storage
