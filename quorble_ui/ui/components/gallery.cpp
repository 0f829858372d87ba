#include "ui/components/gallery.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/feedback.h"
#include "ui/components/form.h"
#include "ui/components/kit_icons.h"
#include "ui/components/panel.h"
#include "ui/components/property_grid.h"
#include "ui/components/rail.h"
#include "ui/components/section.h"
#include "ui/components/switch.h"

namespace quorble::ui::components {

namespace {

constexpr uint64_t kTextSampleSalt = 0x6c61627465787400ULL;

struct SampleSection {
  const char* title;
  uint64_t salt;
  bool selected;
  SwitchState state;
};
constexpr SampleSection kSections[] = {
    {"Single selection / 単一選択", 0, false, SwitchState::On},
    {"Multiple selection / 複数選択", 1, true, SwitchState::Mixed},
};

constexpr RailStation kStations[] = {
    {"Align Left", icons::kLayoutAlignLeft},
    {"Align Center", icons::kLayoutAlignCenter},
    {"Align Right", icons::kLayoutAlignRight},
};

void text_label(std::string_view text, float size, Color32 color) {
  toolkit::label(text, size, color, toolkit::next_auto_id());
}

template <class F>
void disabled(F&& f) {
  ImGui::BeginDisabled();
  f();
  ImGui::EndDisabled();
}

void grid(toolkit::Context& ui, const KitTheme& k) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 4.0f));
  if (!ImGui::BeginTable("##lab_grid", 4, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopStyleVar();
    return;
  }
  const auto cell = [&](auto&& f) {
    ImGui::TableNextColumn();
    toolkit::push_scope(toolkit::child_id(toolkit::current_scope_id(), static_cast<uint64_t>(ImGui::TableGetColumnIndex())));
    f();
    toolkit::pop_scope();
  };
  const auto bold = [&](const char* t) {
    cell([&] {
      const toolkit::WidgetResponse r = toolkit::label(t, k.font_size_body, k.color.text_primary, toolkit::next_auto_id());
      toolkit::paint_text(r.rect.min_x + 0.5f, r.rect.min_y, t, k.font_size_body, k.color.text_primary,
                          toolkit::clip_rect());
    });
  };
  const auto head = [&](const char* t) { cell([&] { text_label(t, k.font_size_body, k.color.text_secondary); }); };
  ImGui::TableNextRow();
  for (const char* t : {"Control", "Off / first", "On / selected", "Mixed / disabled"}) bold(t);

  ImGui::TableNextRow();
  head("Switch");
  cell([&] { switch_sized_labeled(ui, "lab_switch_off", SwitchState::Off, false, "Off"); });
  cell([&] { switch_sized_labeled(ui, "lab_switch_on", SwitchState::On, false, "On"); });
  cell([&] {
    toolkit::begin_row(toolkit::next_auto_id(), k.control_height, ui.style().spacing.item_spacing_x);
    switch_sized_labeled(ui, "lab_switch_mixed", SwitchState::Mixed, false, "Mixed");
    disabled([&] { switch_sized_labeled(ui, "lab_switch_disabled", SwitchState::On, false, "Disabled"); });
    toolkit::end_row();
  });

  ImGui::TableNextRow();
  head("Switch compact");
  cell([&] { switch_sized_labeled(ui, "lab_switch_compact_off", SwitchState::Off, true, "Compact off"); });
  cell([&] { switch_sized_labeled(ui, "lab_switch_compact_on", SwitchState::On, true, "Compact on"); });
  cell([&] {
    disabled([&] { switch_sized_labeled(ui, "lab_switch_compact_disabled", SwitchState::On, true, "Compact disabled"); });
  });

  ImGui::TableNextRow();
  head("Rail");
  cell([&] { rail_selector_labeled(ui, "lab_rail_left", RailSelection::selected(0), kStations, "Selection"); });
  cell([&] { rail_selector_labeled(ui, "lab_rail_center", RailSelection::selected(1), kStations, "Selection"); });
  cell([&] { rail_selector_labeled(ui, "lab_rail_mixed", RailSelection::mixed(), kStations, "Selection"); });

  ImGui::TableNextRow();
  head("Property row");
  cell([&] { property_row(ui, 0, "Opacity", [&] { small_button(ui, "100%"); }); });
  cell([&] { property_row(ui, 1, "不透明度", [&] { small_button(ui, "50%"); }); });
  cell([&] { disabled([&] { property_row(ui, 0, "Disabled", [&] { small_button(ui, "N/A"); }); }); });

  ImGui::TableNextRow();
  head("Icon button");
  const auto icon = [&](std::optional<bool> selected, const char* label) {
    icon_action_sized(ui, icons::kStar, selected, true, label, k.icon_button_width, k.icon_button_height, k.icon_size);
  };
  cell([&] { icon(false, "Normal"); });
  cell([&] { icon(true, "Selected"); });
  cell([&] { disabled([&] { icon(false, "Disabled"); }); });
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

}  // namespace

toolkit::MemoryKey ui_lab_text_key(toolkit::WidgetId gallery_scope) {
  return toolkit::child_id(gallery_scope, kTextSampleSalt);
}

void draw_ui_lab(toolkit::Context& ui) {
  const KitTheme k = kit_theme(ui);
  const toolkit::WidgetId scope = toolkit::current_scope_id();

  // 1. Heading.
  text_label("UI Lab", k.font_size_heading, k.color.text_primary);
  text_label("Reusable control states - development QA", k.font_size_body, k.color.text_muted);
  toolkit::add_space(6.0f);

  // 2. Sample sections.
  for (const SampleSection& s : kSections) {
    ComponentHeader header;
    header.id = toolkit::child_id(scope, s.salt);
    header.scope_id = header.id;
    header.icon = icons::kStar;
    header.title = s.title;
    header.toggle_label = "Expand / collapse";
    header.default_open = true;
    header.selected = s.selected;
    header.title_toggles = true;
    header.title_sense = toolkit::Sense::ClickAndFocus;
    const auto shown = header.show(ui, [&] {
      switch_sized_labeled(ui, "Enabled", header.scope_id, s.state, "Enabled");
    });
    if (shown.open) {
      section_body(ui, header.id, [&] {
        double opacity = 100.0;
        property_row(ui, 0, "Opacity", [&] {
          toolkit::DragValue d;
          d.value = &opacity;
          d.decimals = 0;
          add_drag_value(ui, d);
        });
      });
    }
  }

  // 3. The state grid.
  grid(ui, k);

  // 4. - 5.
  toolkit::add_space(8.0f);
  ImGui::Separator();
  panel_header(ui, "Panel patterns", "3 results", [] {});

  // 6. Toolbar.
  toolbar(ui, [&] {
    action_button_with_min_width(ui, std::nullopt, "Secondary", ActionKind::Secondary, true, "Secondary action", 0.0f);
    action_button_with_min_width(ui, std::nullopt, "Primary", ActionKind::Primary, true, "Primary action", 88.0f);
    action_button_with_min_width(ui, std::nullopt, "Delete", ActionKind::Destructive, true, "Destructive action", 88.0f);
  });

  // 7. Search over a query that starts empty every frame.
  std::string query;
  search_field(ui, "lab_search", query, "Search", "Clear search");

  // 8. List rows.
  list_row(ui, {.title = "Selected result", .trailing = "Enter", .icon = icons::kStar}, true, true);
  list_row(ui, {.title = "Hoverable result", .icon = icons::kStar}, false, true);
  list_row(ui, {.title = "Two-line result", .secondary = "Category / context", .trailing = "Cmd K", .icon = icons::kStar},
           true, true);

  // 9. - 11.
  inline_message(ui, FeedbackKind::Info, "Interaction language",
                 "Hover, selection, focus and disabled states use shared tokens.");
  empty_state(ui, icons::kSearch, "No results", "Change the search term or clear the filter.", "Clear search");
  text_label(icons::icon_label_text(icons::kInfoCircle, "Selection uses fill; focus uses an outline."),
             k.font_size_small, k.color.text_secondary);
  toolkit::add_space(6.0f);

  // 12. Typography.
  section_label(ui, "Typography / input alignment");
  description(ui, "日本語と Latin が混在しても、入力文字と説明文の上下位置を揃えます。");

  // 13. The text sample lives in the toolkit's memory.
  const toolkit::MemoryKey text_key = ui_lab_text_key(scope);
  std::string sample = ui.get<std::string>(text_key).value_or(kUiLabTextDefault);
  field_row(ui, "文字入力", true, [&] { text_field(ui, sample, std::max(toolkit::available_width(), 160.0f)); });
  ui.set(text_key, sample);

  // 14. A number set anew each frame.
  double number = 128.0;
  field_row(ui, "数値入力", true, [&] {
    toolkit::DragValue d;
    d.value = &number;
    d.decimals = 0;
    d.suffix = " px";
    numeric_field(ui, d, 112.0f);
  });

  // 15. Token readout.
  ImGui::Separator();
  const float h = std::max(k.control_height, 18.0f);
  const auto plain = [](float v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return std::string(buf);
  };
  text_label("height " + plain(h) + "px / radius " + plain(1.0f) + "px / animation " + plain(0.12f * 1000.0f) + "ms",
             k.font_size_body, k.color.text_secondary);
}

}  // namespace quorble::ui::components
