#include "ui/system/reference_links.h"

#include <array>

#include "command/actions/expression.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::system {

namespace {

struct Stripped {
  std::string_view label;  // the prefix without its dot; empty: none
  std::string_view rest;
};

Stripped strip_transform_prefix(std::string_view path) {
  constexpr std::array<std::string_view, 4> kPrefixes = {"Transform(effect).", "LayerTransform.", "TransformEffect.",
                                                         "Transform."};
  for (const std::string_view prefix : kPrefixes) {
    if (path.size() > prefix.size() && path.starts_with(prefix)) {
      return {prefix.substr(0, prefix.size() - 1), path.substr(prefix.size())};
    }
  }
  return {{}, path};
}

std::optional<char> channel_of(std::string_view field) {
  if (field.size() < 2) return std::nullopt;
  const std::string_view tail = field.substr(field.size() - 2);
  if (tail == "_x" || tail == "_y" || tail == "_z") return tail[1];
  return std::nullopt;
}

std::string with_label(std::string_view label, std::string_view field) {
  if (label.empty()) return std::string(field);
  return std::string(label) + "." + std::string(field);
}

}  // namespace

std::optional<std::pair<std::string, bool>> reference_vector_path(const core::Composition& composition,
                                                                  core::EntityId layer, std::string_view path) {
  const Stripped s = strip_transform_prefix(path);
  std::string_view field = s.rest;
  if (channel_of(field)) field.remove_suffix(2);
  if (field == "position" || field == "rotation" || field == "scale" || field == "anchor_point") {
    return std::pair{with_label(s.label, field), false};
  }
  const auto type = composition.get_property_value_type(layer, path);
  if (type == core::PropertyValueType::Color) return std::pair{std::string(path), true};
  if (type == core::PropertyValueType::Vec2) return std::pair{std::string(path), false};
  return std::nullopt;
}

void process_reference_link_requests(core::Composition& composition, editor_state::EditorState& state,
                                     command::CommandHistory& history) {
  auto requests = std::move(state.pending_reference_links);
  state.pending_reference_links.clear();
  if (requests.empty()) return;
  std::uint64_t created = 0;
  std::optional<std::string> first_error;
  const auto fail = [&](std::string message) {
    if (!first_error) first_error = std::move(message);
  };
  for (const auto& link : requests) {
    // A reference to a deleted layer would bind to whatever layer later
    // carries the stand-in name; such a link is refused.
    if (!composition.get_layer(link.target_layer)) {
      fail("the linked layer no longer exists");
      continue;
    }
    const Stripped target = strip_transform_prefix(link.target_path);
    const std::optional<char> channel = channel_of(target.rest);
    const auto source_vector = reference_vector_path(composition, link.source_layer, link.source_path);
    const auto target_vector = reference_vector_path(composition, link.target_layer, link.target_path);
    std::string receiving;
    std::string reference;
    if (!source_vector) {
      receiving = link.source_path;
      if (!channel) {
        reference = link.target_path;
      } else {
        std::string_view field = target.rest;
        field.remove_suffix(2);
        reference = with_label(target.label, field) + "." + *channel;
      }
    } else if (!target_vector || source_vector->second != target_vector->second) {
      receiving = source_vector->first;
      reference = link.target_path;
    } else {
      receiving = source_vector->first;
      reference = target_vector->first;
      if (channel) reference += std::string(".") + *channel;
    }
    std::string expression;
    if (link.source_layer != link.target_layer) {
      auto formatted = composition.format_layer_property_reference(link.target_layer, reference);
      if (!formatted) {
        fail(formatted.error().message);
        continue;
      }
      expression = std::move(*formatted);
    } else {
      expression = composition.expression_property_path(link.target_layer, reference);
    }
    auto done = history.execute(
        std::make_unique<command::SetExpressionCommand>(link.source_layer, receiving, std::move(expression)),
        composition);
    if (!done) {
      fail(done.error().message);
      continue;
    }
    ++created;
  }
  state.frame.content_changed = true;
  if (first_error) {
    state.push_toast(editor_state::ToastSeverity::Error,
                     i18n::tf(state.ui_language, "toast.reference_failed", {{"error", *first_error}}), 7.0f);
  } else if (created > 0) {
    state.push_toast(editor_state::ToastSeverity::Success, i18n::format_reference_toast(state.ui_language, created),
                     2.2f);
  }
}

}  // namespace quorble::ui::system
