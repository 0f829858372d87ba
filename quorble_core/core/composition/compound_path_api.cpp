// Path geometry of a layer at a time, and path properties that take their
// value from another path property through a link in their expression.

#include <set>
#include <string>
#include <utility>

#include "core/base/text.h"
#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/composition/path_link.h"
#include "core/composition/paths_property.h"

namespace quorble::core {

std::optional<PathLinkTarget> parse_path_link(std::string_view expression) noexcept {
  const std::string_view text = trim_white_space(expression);
  if (text.empty()) return std::nullopt;
  constexpr std::string_view kOpener = "Layer(";
  const bool quoted = text.size() > kOpener.size() && text.starts_with(kOpener) &&
                      (text[kOpener.size()] == '"' || text[kOpener.size()] == '\'');
  if (!quoted) return PathLinkTarget{std::nullopt, text};

  // The language has no escapes, so the name ends at the first matching
  // quote; a name holding the other quote character cannot end it early.
  const char quote = text[kOpener.size()];
  const std::size_t name_start = kOpener.size() + 1;
  const std::size_t name_end = text.find(quote, name_start);
  if (name_end == std::string_view::npos) return std::nullopt;
  const std::string_view after = text.substr(name_end + 1);
  if (!after.starts_with(").")) return std::nullopt;
  const std::string_view property = after.substr(2);
  if (property.empty()) return std::nullopt;
  return PathLinkTarget{text.substr(name_start, name_end - name_start), property};
}

namespace {

using PathVisiting = std::set<std::pair<EntityId, std::string>>;

struct OwnPaths {
  PathStack value;
  std::optional<std::string> expression;
};

// The value of the first stack entry that the stack name resolves to as its
// "paths" field, with that property's expression.
std::optional<OwnPaths> own_paths(const ComponentStack& stack, std::string_view stack_name,
                                  double t) {
  std::optional<OwnPaths> own;
  scan_component_stack(stack, stack_name, [&](const LayerComponent& c, std::string_view field) {
    if (field != "paths") return false;
    const Property<PathStack>* paths = paths_property_of(c);
    if (paths == nullptr) return false;
    const Content* content = c.content();
    const ShapeContent* shape = content != nullptr ? content->get_if<ShapeContent>() : nullptr;
    // A shape without a drawable custom path draws its parametric outline.
    own = OwnPaths{shape != nullptr ? shape->effective_path_stack(t) : paths->evaluate(t),
                   paths->expression()};
    return true;
  });
  if (own) own->value.normalize_connected_paths();
  return own;
}

std::optional<PathStack> resolve_compound_path(const Composition& comp, EntityId layer,
                                               std::string_view name, double t,
                                               PathVisiting& visiting) {
  if (visiting.size() >= kMaxPathLinkDepth) return std::nullopt;
  const auto [at, inserted] = visiting.emplace(layer, comp.stack_property_name(layer, name));
  if (!inserted) return std::nullopt;  // this link closes a cycle
  const std::string& stack_name = at->second;

  std::optional<PathStack> result;
  if (const ComponentStack* stack = comp.entity_manager.store.stack(layer)) {
    if (std::optional<OwnPaths> own = own_paths(*stack, stack_name, t)) {
      result = std::move(own->value);
      const auto link = own->expression ? parse_path_link(*own->expression) : std::nullopt;
      std::optional<EntityId> target = layer;
      if (link && link->layer) target = comp.entity_manager.find_entity_by_name(*link->layer);
      if (link && target) {
        if (auto linked = resolve_compound_path(comp, *target, link->property, t, visiting)) {
          result = std::move(linked);
        }
      }
    }
  }
  visiting.erase(at);
  return result;
}

}  // namespace

std::optional<PathStack> Composition::evaluate_compound_path_property(EntityId layer,
                                                                      std::string_view name,
                                                                      double t) const {
  PathVisiting visiting;
  return resolve_compound_path(*this, layer, name, t, visiting);
}

std::optional<PathStack> Composition::get_path_stack_at(EntityId layer, double t) const {
  const Content* content = entity_manager.get_content(layer);
  if (content == nullptr) return std::nullopt;
  if (const auto* shape = content->get_if<ShapeContent>()) {
    if (auto compound = evaluate_compound_path_property(layer, "Content.paths", t)) {
      return compound;
    }
    return shape->effective_path_stack(t);
  }
  if (const auto* path = content->get_if<PathContent>()) {
    if (auto compound = evaluate_compound_path_property(layer, "Content.paths", t)) {
      return compound;
    }
    return path->paths.evaluate(t);
  }
  return std::nullopt;
}

}  // namespace quorble::core
