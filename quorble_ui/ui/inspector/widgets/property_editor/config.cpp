#include "ui/inspector/widgets/property_editor/config.h"

#include <array>

#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/property_binding.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::inspector {

PropertyEditorConfig PropertyEditorConfig::make(std::string property_path, std::string label) {
  PropertyEditorConfig out;
  out.property_path = std::move(property_path);
  out.label = std::move(label);
  return out;
}

PropertyEditorConfig PropertyEditorConfig::from_resolved(const ResolvedInspectorProperty& resolved, std::string label) {
  PropertyEditorConfig out = make(resolved.expression_path, std::move(label));
  out.stack_name = resolved.stack_name;
  out.address = resolved.address;
  return out;
}

std::optional<ResolvedInspectorProperty> resolve_inspector_property(const core::Composition& composition,
                                                                    core::EntityId layer,
                                                                    std::optional<std::string_view> prefix,
                                                                    std::string_view field) {
  std::string path;
  if (prefix) {
    path.append(*prefix);
    path.push_back('.');
  }
  path.append(field);
  auto address = resolve_property_address(composition, layer, path);
  if (!address) return std::nullopt;
  return ResolvedInspectorProperty{address->to_expression_property_path(), address->stack_property_name(),
                                   std::move(*address)};
}

bool apply_resolved_property_value(command::CommandHistory& history, core::Composition& composition,
                                   core::EntityId layer, const ResolvedInspectorProperty& resolved,
                                   const core::PropertyValue& value, bool merge_without_timeout) {
  return apply_resolved_property(history, composition, layer, resolved.expression_path, resolved.address, value,
                                 merge_without_timeout)
      .has_value();
}

namespace {

void config_apply_semantic(core::Composition& composition, editor_state::EditorState& state,
                           command::CommandHistory& history, PropertyTarget target, std::string_view description,
                           const core::PropertyValue& value) {
  PropertyEditTarget targets({std::move(target)});
  auto command = targets.prepare_command(composition, description, {value}, false);
  if (!command) return;
  if (history.execute(std::move(*command), composition)) state.repaint_requested = true;
}

}  // namespace

void apply_semantic_value_direct(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history, core::EntityId layer, std::string_view path,
                                 std::string_view description, const core::PropertyValue& value) {
  config_apply_semantic(composition, state, history,
                        PropertyTarget{layer, std::string(path), resolve_property_address(composition, layer, path)},
                        description, value);
}

void apply_semantic_value_resolved(core::Composition& composition, editor_state::EditorState& state,
                                   command::CommandHistory& history, core::EntityId layer,
                                   const ResolvedInspectorProperty& resolved, std::string_view description,
                                   const core::PropertyValue& value) {
  config_apply_semantic(composition, state, history, PropertyTarget{layer, resolved.expression_path, resolved.address},
                        description, value);
}

bool inspector_config_has_expression(const core::Composition& composition, core::EntityId layer,
                                     const PropertyEditorConfig& config) {
  const auto has = [&](std::string_view name) { return composition.get_expression(layer, name).has_value(); };
  if (has(config.property_path)) return true;
  if (has(config.stack_name ? std::string_view(*config.stack_name) : std::string_view(config.property_path))) {
    return true;
  }
  if (config.address) {
    if (has(config.address->to_expression_property_path())) return true;
    if (has(config.address->stack_property_name())) return true;
  }
  return false;
}

bool inspector_property_has_expression(const core::Composition& composition, core::EntityId layer,
                                       const ResolvedInspectorProperty& resolved, std::string_view unresolved_path) {
  const auto has = [&](std::string_view name) { return composition.get_expression(layer, name).has_value(); };
  if (has(resolved.stack_name) || has(resolved.expression_path) || has(unresolved_path)) return true;
  static constexpr std::array<std::string_view, 7> kSuffixes = {".x", ".y", ".z", ".r", ".g", ".b", ".a"};
  for (std::string_view suffix : kSuffixes) {
    if (has(resolved.expression_path + std::string(suffix))) return true;
  }
  return false;
}

AnimatedLabel animated_label_text(const theme::AppTheme& theme, std::string_view label, bool has_expression,
                                  bool has_keyframes) {
  const theme::Color32 color = has_expression  ? theme.core.signal_attention
                               : has_keyframes ? theme.core.icon_active
                                               : theme.core.text_secondary;
  return AnimatedLabel{std::string(label), color};
}

namespace {

// Full upper-case mapping of one UTF-8 character; it may grow to several.
std::string config_upper_first(std::string_view ch) {
  static UCaseMap* const case_map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) ? map : nullptr;
  }();
  if (case_map == nullptr) return std::string(ch);
  std::string out(ch.size() * 4 + 8, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucasemap_utf8ToUpper(case_map, out.data(), static_cast<int32_t>(out.size()), ch.data(),
                                              static_cast<int32_t>(ch.size()), &status);
  if (U_FAILURE(status) || length < 0) return std::string(ch);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::string humanize_property_name(std::string_view name) {
  std::string out;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('_', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view piece = name.substr(start, end - start);
    if (!piece.empty()) {
      if (!out.empty()) out.push_back(' ');
      int32_t offset = 0;
      UChar32 c = 0;
      U8_NEXT(reinterpret_cast<const uint8_t*>(piece.data()), offset, static_cast<int32_t>(piece.size()), c);
      const std::size_t first = static_cast<std::size_t>(offset);
      out += c < 0 ? std::string(piece.substr(0, first)) : config_upper_first(piece.substr(0, first));
      out.append(piece.substr(first));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace quorble::ui::inspector
