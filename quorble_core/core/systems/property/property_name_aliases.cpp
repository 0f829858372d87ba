#include "core/systems/property/property_name_aliases.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "core/property/path.h"

namespace quorble::core {
namespace {

constexpr std::string_view kTransformIndexedPrefix = "Transform[";
constexpr std::string_view kTransformZeroScope = "Transform[0]";

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool property_name_aliases_is_ascii_letter(char c) { return is_ascii_upper(c) || is_ascii_lower(c); }

std::string property_name_aliases_ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (is_ascii_upper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string property_name_aliases_ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (is_ascii_lower(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string property_name_aliases_replace_all(std::string_view s, char from, char to) {
  std::string out(s);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

std::string concat(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

std::string join_dot(std::string_view scope, std::string_view field) {
  std::string out;
  out.reserve(scope.size() + 1 + field.size());
  out.append(scope);
  out.push_back('.');
  out.append(field);
  return out;
}

// An ordered list without duplicates. The lists stay short (a few dozen
// names at most), where a linear scan beats hashing every name.
class CandidateList {
 public:
  void offer(std::string name) {
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return;
    names_.push_back(std::move(name));
  }
  std::size_t size() const { return names_.size(); }
  // A copy: offering may reallocate the list.
  std::string at(std::size_t i) const { return names_[i]; }
  std::vector<std::string> take() && { return std::move(names_); }

 private:
  std::vector<std::string> names_;
};

bool is_transform_effect_scope(std::string_view scope) {
  if (scope == kTransformEffectScope) return true;
  return scope.size() >= 10 && scope.starts_with(kTransformIndexedPrefix) && scope.ends_with(']');
}

// Names inside a Transform effect's scope: the axis spelled both ways, the
// 2-D rotation both ways, and the first Transform effect under both of its
// scope spellings.
std::vector<std::string> transform_effect_candidates(std::string_view scope,
                                                     std::string_view field) {
  std::vector<std::string> variants{std::string(field)};
  if (const auto dot = field.rfind('.'); dot != std::string_view::npos) {
    const std::string_view tail = field.substr(dot + 1);
    if (tail == "x" || tail == "y" || tail == "z") {
      std::string v(field.substr(0, dot));
      v.push_back('_');
      v.append(tail);
      variants.push_back(std::move(v));
    }
  } else {
    for (const char axis : {'x', 'y', 'z'}) {
      const char suffix[] = {'_', axis};
      if (field.ends_with(std::string_view(suffix, 2))) {
        std::string v(field.substr(0, field.size() - 2));
        v.push_back('.');
        v.push_back(axis);
        variants.push_back(std::move(v));
        break;
      }
    }
  }
  if (field == "rotation") variants.emplace_back("rotation_z");
  if (field == "rotation_z") variants.emplace_back("rotation");

  CandidateList list;
  for (const std::string& v : variants) {
    list.offer(join_dot(scope, v));
    if (scope == kTransformEffectScope) list.offer(join_dot(kTransformZeroScope, v));
    if (scope == kTransformZeroScope) list.offer(join_dot(kTransformEffectScope, v));
  }
  return std::move(list).take();
}

// Layer-transform fields that older files and scripts also write under the
// Transform and TransformEffect scopes.
bool is_transform_field(std::string_view field) {
  for (const std::string_view prefix :
       {"position", "scale", "anchor_point", "rotation", "separate_", "lock_"}) {
    if (field.starts_with(prefix)) return true;
  }
  return field == "opacity";
}

// Replaces the trailing occurrence of `from` (the field itself, after any
// scope) by `to`.
std::string replace_suffix(std::string_view s, std::string_view from, std::string_view to) {
  std::string out(s.substr(0, s.size() - from.size()));
  out.append(to);
  return out;
}

}  // namespace

std::array<std::string, 3> transform_scope_aliases_for_field(std::string_view field) {
  return {join_dot("LayerTransform", field), join_dot("Transform", field),
          join_dot("TransformEffect", field)};
}

std::vector<std::string> effect_scope_version_aliases(std::string_view name) {
  const std::size_t open = name.find('[');
  if (open == std::string_view::npos || open == 0) return {};
  const std::size_t close = name.find(']', open + 1);
  if (close == std::string_view::npos) return {};
  const std::string_view effect = name.substr(0, open);
  const std::string_view index = name.substr(open + 1, close - open - 1);
  const std::string_view tail = name.substr(close + 1);
  if (tail.empty() || tail.front() != '.') return {};
  if (effect != "Transform") return {concat(effect, tail)};
  // Only the first Transform effect has the unindexed "Transform(effect)" form.
  if (index == "0") return {concat(kTransformEffectScope, tail)};
  return {};
}

std::vector<std::string> rotation_field_version_aliases(std::string_view name) {
  std::vector<std::string> out{std::string(name)};
  if (name == "rotation" || name.ends_with(".rotation")) {
    out.push_back(replace_suffix(name, "rotation", "rotation_z"));
  } else if (name == "rotation_z" || name.ends_with(".rotation_z")) {
    out.push_back(replace_suffix(name, "rotation_z", "rotation"));
  }
  return out;
}

std::vector<std::string> expression_name_candidates(std::string_view name) {
  const OwnedScopeSplit split = split_property_scope_owned(name);
  if (split.scope && is_transform_effect_scope(*split.scope)) {
    return transform_effect_candidates(*split.scope, split.rest);
  }

  std::optional<std::string_view> scope;
  std::string_view field = name;
  for (const std::string_view s : {"LayerTransform", "TransformEffect", "Transform"}) {
    if (name.size() > s.size() && name.starts_with(s) && name[s.size()] == '.') {
      scope = s;
      field = name.substr(s.size() + 1);
      break;
    }
  }

  CandidateList list;
  list.offer(std::string(name));
  list.offer(std::string(field));

  // A leading segment that looks like a scope ("Blur[0].", "effect.") may
  // be left out by whoever wrote the name.
  if (!scope) {
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
      const std::string_view prefix = name.substr(0, dot);
      const std::string_view rest = name.substr(dot + 1);
      if ((!prefix.empty() && is_ascii_upper(prefix.front())) ||
          prefix.find('(') != std::string_view::npos) {
        list.offer(std::string(rest));
      } else if (std::all_of(prefix.begin(), prefix.end(), is_ascii_lower)) {
        // A single letter after the point is a channel, not a field.
        const bool single_letter = rest.size() == 1 && rest.front() != '.' && rest.front() != '_';
        if (!rest.empty() && !single_letter) list.offer(std::string(rest));
      }
    }
  }

  if (scope || is_transform_field(field)) {
    for (std::string& alias : transform_scope_aliases_for_field(field)) list.offer(std::move(alias));
  }

  if (field == "rotation") {
    list.offer("rotation_z");
    if (scope) list.offer(join_dot(*scope, "rotation_z"));
  } else if (field == "rotation_z") {
    list.offer("rotation");
    if (scope) list.offer(join_dot(*scope, "rotation"));
  }

  // Channels and older flat names are written with either separator.
  for (std::size_t i = 0, n = list.size(); i < n; ++i) {
    const std::string c = list.at(i);
    if (c.find('.') != std::string::npos) list.offer(property_name_aliases_replace_all(c, '.', '_'));
    if (c.find('_') != std::string::npos) list.offer(property_name_aliases_replace_all(c, '_', '.'));
  }

  // Scripts write scopes in any letter case.
  for (std::size_t i = 0, n = list.size(); i < n; ++i) {
    const std::string c = list.at(i);
    const auto dot = c.find('.');
    if (dot == std::string::npos) continue;
    const std::string_view prefix = std::string_view(c).substr(0, dot);
    const std::string_view rest = std::string_view(c).substr(dot + 1);
    if (!std::all_of(prefix.begin(), prefix.end(), property_name_aliases_is_ascii_letter)) continue;
    if (std::string lower = property_name_aliases_ascii_lower(prefix); lower != prefix) list.offer(join_dot(lower, rest));
    if (std::string upper = property_name_aliases_ascii_upper(prefix); upper != prefix) list.offer(join_dot(upper, rest));
  }

  for (std::size_t i = 0, n = list.size(); i < n; ++i) {
    for (std::string& alias : effect_scope_version_aliases(list.at(i))) list.offer(std::move(alias));
  }
  return std::move(list).take();
}

}  // namespace quorble::core
