#include "editor_state/dock_json.h"

#include <array>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"

namespace quorble::editor_state {

namespace {

using core::Json;
using core::JsonFieldSpec;
using core::JsonResult;

template <class T>
JsonResult<void> assign(JsonResult<T> read, T& out) {
  if (!read) return tl::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

// ---- Writing --------------------------------------------------------------------

void write_point(core::JsonWriter& w, const DockPoint& p) {
  w.begin_object();
  w.member("x", p.x);
  w.member("y", p.y);
  w.end_object();
}

void write_rect(core::JsonWriter& w, const DockRect& r) {
  w.begin_object();
  w.key("min");
  write_point(w, r.min);
  w.key("max");
  write_point(w, r.max);
  w.end_object();
}

void write_optional_index(core::JsonWriter& w, std::string_view key, const std::optional<std::size_t>& index) {
  w.key(key);
  if (index) {
    w.number_u64(*index);
  } else {
    w.null();
  }
}

void write_node(core::JsonWriter& w, const DockNode& node) {
  if (std::holds_alternative<DockEmpty>(node)) {
    w.string("Empty");
    return;
  }
  w.begin_object();
  if (const auto* leaf = std::get_if<DockLeaf>(&node)) {
    w.key("Leaf");
    w.begin_object();
    w.key("rect");
    write_rect(w, leaf->rect);
    w.key("viewport");
    write_rect(w, leaf->viewport);
    w.key("tabs");
    w.begin_array();
    for (Tab tab : leaf->tabs) write_tab_json(w, tab);
    w.end_array();
    w.member("active", static_cast<std::uint64_t>(leaf->active));
    w.member("scroll", leaf->scroll);
    w.member("collapsed", leaf->collapsed);
    w.end_object();
  } else {
    const auto& split = std::get<DockSplit>(node);
    w.key(split.orientation == SplitOrientation::Horizontal ? "Horizontal" : "Vertical");
    w.begin_object();
    w.key("rect");
    write_rect(w, split.rect);
    w.member("fraction", split.fraction);
    w.member("fully_collapsed", split.fully_collapsed);
    w.member("collapsed_leaf_count", split.collapsed_leaf_count);
    w.end_object();
  }
  w.end_object();
}

void write_tree(core::JsonWriter& w, const DockTree& tree) {
  w.begin_object();
  w.key("nodes");
  w.begin_array();
  for (const DockNode& node : tree.nodes) write_node(w, node);
  w.end_array();
  write_optional_index(w, "focused_node", tree.focused_node);
  w.member("collapsed", tree.collapsed);
  w.member("collapsed_leaf_count", tree.collapsed_leaf_count);
  w.end_object();
}

void write_window_state(core::JsonWriter& w, const DockWindowState& s) {
  w.begin_object();
  w.key("screen_rect");
  if (s.screen_rect) {
    write_rect(w, *s.screen_rect);
  } else {
    w.null();
  }
  w.member("dragged", s.dragged);
  w.key("next_position");
  if (s.next_position) {
    write_point(w, *s.next_position);
  } else {
    w.null();
  }
  w.key("next_size");
  if (s.next_size) {
    write_point(w, *s.next_size);
  } else {
    w.null();
  }
  w.key("expanded_height");
  if (s.expanded_height) {
    w.number_f32(*s.expanded_height);
  } else {
    w.null();
  }
  w.member("new", s.is_new);
  w.member("minimized", s.minimized);
  w.end_object();
}

void write_surface(core::JsonWriter& w, const DockSurface& surface) {
  if (const auto* main = std::get_if<DockSurfaceMain>(&surface)) {
    w.begin_object();
    w.key("Main");
    write_tree(w, main->tree);
    w.end_object();
  } else if (const auto* window = std::get_if<DockSurfaceWindow>(&surface)) {
    w.begin_object();
    w.key("Window");
    w.begin_array();
    write_tree(w, window->tree);
    write_window_state(w, window->window);
    w.end_array();
    w.end_object();
  } else {
    w.string("Empty");
  }
}

// ---- Translations: written and read from one table ------------------------------

struct TranslationField {
  std::string_view key;
  std::string DockTranslations::*member;
};

constexpr std::array<TranslationField, 2> kTabMenuFields = {{
    {"close_button", &DockTranslations::tab_close_button},
    {"eject_button", &DockTranslations::tab_eject_button},
}};

constexpr std::array<TranslationField, 10> kLeafTranslationFields = {{
    {"close_button_disabled_tooltip", &DockTranslations::leaf_close_button_disabled_tooltip},
    {"close_all_button", &DockTranslations::leaf_close_all_button},
    {"close_all_button_menu_hint", &DockTranslations::leaf_close_all_button_menu_hint},
    {"close_all_button_modifier_hint", &DockTranslations::leaf_close_all_button_modifier_hint},
    {"close_all_button_modifier_menu_hint", &DockTranslations::leaf_close_all_button_modifier_menu_hint},
    {"close_all_button_disabled_tooltip", &DockTranslations::leaf_close_all_button_disabled_tooltip},
    {"minimize_button", &DockTranslations::leaf_minimize_button},
    {"minimize_button_menu_hint", &DockTranslations::leaf_minimize_button_menu_hint},
    {"minimize_button_modifier_hint", &DockTranslations::leaf_minimize_button_modifier_hint},
    {"minimize_button_modifier_menu_hint", &DockTranslations::leaf_minimize_button_modifier_menu_hint},
}};

template <std::size_t N>
void write_translation_group(core::JsonWriter& w, std::string_view key, const DockTranslations& t,
                             const std::array<TranslationField, N>& fields) {
  w.key(key);
  w.begin_object();
  for (const TranslationField& f : fields) w.member(f.key, std::string_view(t.*(f.member)));
  w.end_object();
}

template <std::size_t N>
JsonResult<void> read_translation_group(const Json& v, std::string_view record, DockTranslations& t,
                                        const std::array<TranslationField, N>& fields) {
  std::array<JsonFieldSpec, N> specs{};
  for (std::size_t i = 0; i < N; ++i) specs[i] = {fields[i].key};
  return core::read_json_record(v, record, specs, [&](std::size_t i, const Json& value) {
    return assign(core::read_json_string(value), t.*(fields[i].member));
  });
}

// ---- Reading --------------------------------------------------------------------

// A coordinate: any number, or null for a value not computed yet (NaN).
JsonResult<float> read_coordinate(const Json& v) {
  if (v.is_null()) return std::numeric_limits<float>::quiet_NaN();
  return core::read_json_f32(v);
}

constexpr JsonFieldSpec kPointFields[] = {{"x"}, {"y"}};

JsonResult<DockPoint> read_point(const Json& v, std::string_view record) {
  DockPoint p;
  auto read = core::read_json_record(v, record, kPointFields, [&](std::size_t i, const Json& value) {
    return assign(read_coordinate(value), i == 0 ? p.x : p.y);
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return p;
}

constexpr JsonFieldSpec kRectFields[] = {{"min"}, {"max"}};

JsonResult<DockRect> read_rect(const Json& v) {
  DockRect r;
  auto read = core::read_json_record(v, "Rect", kRectFields, [&](std::size_t i, const Json& value) {
    return assign(read_point(value, "Pos2"), i == 0 ? r.min : r.max);
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  // One rule for every rectangle the dock area has not drawn.
  if (!r.is_computed()) return DockRect::not_computed();
  return r;
}

JsonResult<std::size_t> read_index(const Json& v) {
  auto n = core::read_json_u64(v);
  if (!n) return tl::unexpected(std::move(n.error()));
  if (*n > std::numeric_limits<std::size_t>::max()) {
    return tl::unexpected(core::json_invalid_value(v, "usize"));
  }
  return static_cast<std::size_t>(*n);
}

JsonResult<std::optional<std::size_t>> read_optional_index(const Json& v) {
  if (v.is_null()) return std::optional<std::size_t>{};
  auto n = read_index(v);
  if (!n) return tl::unexpected(std::move(n.error()));
  return std::optional<std::size_t>(*n);
}

constexpr JsonFieldSpec kLeafFields[] = {{"rect"},   {"viewport"}, {"tabs"},
                                         {"active"}, {"scroll"},   {"collapsed"}};

JsonResult<DockLeaf> read_leaf(const Json& v) {
  DockLeaf leaf;
  auto read = core::read_json_record(v, "LeafNode", kLeafFields, [&](std::size_t i, const Json& value) -> JsonResult<void> {
    switch (i) {
      case 0: return assign(read_rect(value), leaf.rect);
      case 1: return assign(read_rect(value), leaf.viewport);
      case 2:
        leaf.tabs.clear();
        return core::read_json_sequence(value, [&](std::size_t, const Json& element) -> JsonResult<void> {
          auto tab = read_tab_json(element);
          if (!tab) return tl::unexpected(std::move(tab.error()));
          leaf.tabs.push_back(*tab);
          return {};
        });
      case 3: return assign(read_index(value), leaf.active);
      case 4: return assign(core::read_json_f32(value), leaf.scroll);
      default: return assign(core::read_json_bool(value), leaf.collapsed);
    }
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return leaf;
}

constexpr JsonFieldSpec kSplitFields[] = {{"rect"}, {"fraction"}, {"fully_collapsed"}, {"collapsed_leaf_count"}};

JsonResult<DockSplit> read_split(const Json& v, SplitOrientation orientation) {
  DockSplit split;
  split.orientation = orientation;
  auto read = core::read_json_record(v, "SplitNode", kSplitFields, [&](std::size_t i, const Json& value) -> JsonResult<void> {
    switch (i) {
      case 0: return assign(read_rect(value), split.rect);
      case 1: return assign(core::read_json_f32(value), split.fraction);
      case 2: return assign(core::read_json_bool(value), split.fully_collapsed);
      default: return assign(core::read_json_i32(value), split.collapsed_leaf_count);
    }
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return split;
}

// The data of a variant that must carry some.
JsonResult<const Json*> variant_data(const core::JsonVariantTag& tag, std::string_view expected) {
  if (tag.data == nullptr) {
    return tl::unexpected(core::json_invalid_type_text("unit variant", expected).within(tag.name));
  }
  return tag.data;
}

constexpr std::array<std::string_view, 4> kNodeNames = {"Empty", "Leaf", "Vertical", "Horizontal"};

JsonResult<DockNode> read_node(const Json& v) {
  auto tag = core::read_json_variant_tag(v);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = core::match_json_variant_name(tag->name, kNodeNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  if (*index == 0) {
    if (auto unit = core::expect_json_unit_variant(*tag); !unit) return tl::unexpected(std::move(unit.error()));
    return DockNode{DockEmpty{}};
  }
  auto data = variant_data(*tag, "struct variant");
  if (!data) return tl::unexpected(std::move(data.error()));
  const std::string name(tag->name);
  if (*index == 1) {
    auto leaf = read_leaf(**data);
    if (!leaf) return tl::unexpected(std::move(leaf.error()).within(name));
    return DockNode{std::move(*leaf)};
  }
  auto split = read_split(**data, *index == 2 ? SplitOrientation::Vertical : SplitOrientation::Horizontal);
  if (!split) return tl::unexpected(std::move(split.error()).within(name));
  return DockNode{*split};
}

constexpr JsonFieldSpec kTreeFields[] = {
    {"nodes"}, {"focused_node", false}, {"collapsed"}, {"collapsed_leaf_count"}};

JsonResult<DockTree> read_tree(const Json& v) {
  DockTree tree;
  auto read = core::read_json_record(v, "Tree", kTreeFields, [&](std::size_t i, const Json& value) -> JsonResult<void> {
    switch (i) {
      case 0:
        tree.nodes.clear();
        return core::read_json_sequence(value, [&](std::size_t, const Json& element) -> JsonResult<void> {
          auto node = read_node(element);
          if (!node) return tl::unexpected(std::move(node.error()));
          tree.nodes.push_back(std::move(*node));
          return {};
        });
      case 1: return assign(read_optional_index(value), tree.focused_node);
      case 2: return assign(core::read_json_bool(value), tree.collapsed);
      default: return assign(core::read_json_i32(value), tree.collapsed_leaf_count);
    }
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return tree;
}

constexpr JsonFieldSpec kWindowFields[] = {{"screen_rect", false}, {"dragged"},   {"next_position", false},
                                           {"next_size", false},   {"expanded_height", false},
                                           {"new"},                {"minimized"}};

JsonResult<DockWindowState> read_window_state(const Json& v) {
  DockWindowState s;
  auto read = core::read_json_record(v, "WindowState", kWindowFields, [&](std::size_t i, const Json& value) -> JsonResult<void> {
    const bool null = value.is_null();
    switch (i) {
      case 0:
        if (null) {
          s.screen_rect.reset();
          return {};
        }
        return assign(read_rect(value).map([](DockRect r) { return std::optional<DockRect>(r); }), s.screen_rect);
      case 1: return assign(core::read_json_bool(value), s.dragged);
      case 2:
        if (null) {
          s.next_position.reset();
          return {};
        }
        return assign(read_point(value, "Pos2").map([](DockPoint p) { return std::optional<DockPoint>(p); }),
                      s.next_position);
      case 3:
        if (null) {
          s.next_size.reset();
          return {};
        }
        return assign(read_point(value, "Vec2").map([](DockPoint p) { return std::optional<DockPoint>(p); }),
                      s.next_size);
      case 4:
        if (null) {
          s.expanded_height.reset();
          return {};
        }
        return assign(core::read_json_f32(value).map([](float f) { return std::optional<float>(f); }),
                      s.expanded_height);
      case 5: return assign(core::read_json_bool(value), s.is_new);
      default: return assign(core::read_json_bool(value), s.minimized);
    }
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return s;
}

constexpr std::array<std::string_view, 3> kSurfaceNames = {"Empty", "Main", "Window"};

JsonResult<DockSurface> read_surface(const Json& v) {
  auto tag = core::read_json_variant_tag(v);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = core::match_json_variant_name(tag->name, kSurfaceNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  if (*index == 0) {
    if (auto unit = core::expect_json_unit_variant(*tag); !unit) return tl::unexpected(std::move(unit.error()));
    return DockSurface{DockSurfaceEmpty{}};
  }
  const std::string name(tag->name);
  if (*index == 1) {
    auto data = variant_data(*tag, "newtype variant");
    if (!data) return tl::unexpected(std::move(data.error()));
    auto tree = read_tree(**data);
    if (!tree) return tl::unexpected(std::move(tree.error()).within(name));
    return DockSurface{DockSurfaceMain{std::move(*tree)}};
  }
  auto data = variant_data(*tag, "tuple variant");
  if (!data) return tl::unexpected(std::move(data.error()));
  const Json& pair = **data;
  if (!pair.is_array()) {
    return tl::unexpected(core::json_invalid_type(pair, "tuple variant Surface::Window").within(name));
  }
  if (pair.size() != 2) {
    return tl::unexpected(core::json_invalid_length(pair.size(), "tuple variant Surface::Window with 2 elements").within(name));
  }
  auto tree = read_tree(pair[0]);
  if (!tree) return tl::unexpected(std::move(std::move(tree.error()).within(std::size_t{0})).within(name));
  auto window = read_window_state(pair[1]);
  if (!window) return tl::unexpected(std::move(std::move(window.error()).within(std::size_t{1})).within(name));
  return DockSurface{DockSurfaceWindow{std::move(*tree), *window}};
}

constexpr JsonFieldSpec kTranslationFields[] = {{"tab_context_menu"}, {"leaf"}};
constexpr JsonFieldSpec kStateFields[] = {{"surfaces"}, {"focused_surface", false}, {"translations"}};

}  // namespace

void write_dock_state_json(core::JsonWriter& w, const DockState& state) {
  w.begin_object();
  w.key("surfaces");
  w.begin_array();
  for (const DockSurface& surface : state.surfaces) write_surface(w, surface);
  w.end_array();
  write_optional_index(w, "focused_surface", state.focused_surface);
  w.key("translations");
  w.begin_object();
  write_translation_group(w, "tab_context_menu", state.translations, kTabMenuFields);
  write_translation_group(w, "leaf", state.translations, kLeafTranslationFields);
  w.end_object();
  w.end_object();
}

JsonResult<DockState> read_dock_state_json(const Json& value) {
  DockState state;
  auto read = core::read_json_record(value, "DockState", kStateFields, [&](std::size_t i, const Json& v) -> JsonResult<void> {
    switch (i) {
      case 0:
        state.surfaces.clear();
        return core::read_json_sequence(v, [&](std::size_t, const Json& element) -> JsonResult<void> {
          auto surface = read_surface(element);
          if (!surface) return tl::unexpected(std::move(surface.error()));
          state.surfaces.push_back(std::move(*surface));
          return {};
        });
      case 1: return assign(read_optional_index(v), state.focused_surface);
      default:
        return core::read_json_record(v, "Translations", kTranslationFields, [&](std::size_t j, const Json& group) {
          return j == 0 ? read_translation_group(group, "TabContextMenuTranslations", state.translations, kTabMenuFields)
                        : read_translation_group(group, "LeafTranslations", state.translations, kLeafTranslationFields);
        });
    }
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return state;
}

}  // namespace quorble::editor_state
