#include "core/systems/property/expression/script.h"

#include <nlohmann/json.hpp>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/systems/property/expression/parse.h"

namespace quorble::core::expression {
namespace {

bool is_name_start(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(char c) noexcept { return is_name_start(c) || (c >= '0' && c <= '9'); }

std::size_t name_length(std::string_view text) noexcept {
  if (text.empty() || !is_name_start(text[0])) return 0;
  std::size_t n = 1;
  while (n < text.size() && is_name_char(text[n])) ++n;
  return n;
}

ScriptIndex bracket_step(std::string_view inner) {
  if (inner == "+" || inner == "-") return {ScriptIndex::Key{std::string(inner)}};
  if (const auto index = parse_u64(inner)) return {ScriptIndex::Index{*index}};
  if (inner.size() >= 2 && (inner.front() == '\'' || inner.front() == '"') &&
      inner.back() == inner.front()) {
    return {ScriptIndex::Key{std::string(inner.substr(1, inner.size() - 2))}};
  }
  return {ScriptIndex::Key{std::string(inner)}};
}

// The element a step selects, or the message why it cannot.
Result<Json*> select(Json& target, const ScriptIndex& step) {
  if (const auto* index = std::get_if<ScriptIndex::Index>(&step.step)) {
    if (!target.is_array()) return fail("target is not an array");
    if (index->value >= target.size()) return fail("index out of range: " + std::to_string(index->value));
    return &target[static_cast<std::size_t>(index->value)];
  }
  const std::string& key = std::get<ScriptIndex::Key>(step.step).value;
  if (target.is_object()) {
    const auto it = target.find(key);
    if (it == target.end()) return fail("missing key for assignment: " + key);
    return &*it;
  }
  if (target.is_array()) {
    const auto channel = vector_channel_index(key);
    if (!channel) return fail("array has no named channel: " + key);
    if (*channel >= target.size()) return fail("index out of range: " + std::to_string(*channel));
    return &target[*channel];
  }
  return fail("target is not an object");
}

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> split_assignment_statement(
    std::string_view text) {
  ScriptScanner scanner;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!scanner.step(text[i]) || text[i] != '=') continue;
    if (i > 0 && text[i - 1] == '=') continue;
    if (i + 1 < text.size() && text[i + 1] == '=') continue;
    const std::string_view target = trim(text.substr(0, i));
    const std::string_view expr = trim(text.substr(i + 1));
    if (!target.empty() && !expr.empty()) return std::pair{target, expr};
  }
  return std::nullopt;
}

std::optional<std::pair<std::string_view, std::string_view>> split_object_colon_field(
    std::string_view text) {
  ScriptScanner scanner;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!scanner.step(text[i]) || text[i] != ':') continue;
    const std::string_view key = trim(text.substr(0, i));
    const std::string_view value = trim(text.substr(i + 1));
    if (key.empty() || value.empty()) return std::nullopt;
    return std::pair{key, value};
  }
  return std::nullopt;
}

std::optional<ScriptReference> parse_script_reference(std::string_view text) {
  const std::size_t base_len = name_length(text);
  if (base_len == 0) return std::nullopt;
  ScriptReference ref{text.substr(0, base_len), {}};
  std::string_view rest = trim(text.substr(base_len));
  while (!rest.empty()) {
    if (rest[0] == '[') {
      const std::size_t close = rest.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view inner = trim(rest.substr(1, close - 1));
      if (inner.empty()) return std::nullopt;
      ref.steps.push_back(bracket_step(inner));
      rest = trim(rest.substr(close + 1));
    } else if (rest[0] == '.') {
      const std::string_view after = trim_white_space_start(rest.substr(1));
      const std::size_t n = name_length(after);
      if (n == 0) return std::nullopt;
      ref.steps.push_back({ScriptIndex::Key{std::string(after.substr(0, n))}});
      rest = trim(after.substr(n));
    } else {
      return std::nullopt;
    }
  }
  return ref;
}

std::optional<std::size_t> vector_channel_index(std::string_view name) {
  if (name.size() != 1) return std::nullopt;
  switch (name[0]) {
    case 'x': case 'X': case 'r': case 'R': return 0;
    case 'y': case 'Y': case 'g': case 'G': return 1;
    case 'z': case 'Z': case 'b': case 'B': return 2;
    case 'w': case 'W': case 'a': case 'A': return 3;
    default: return std::nullopt;
  }
}

Result<void> assign_json_indexed(Json& target, const std::vector<ScriptIndex>& steps, Json value) {
  // Every step is checked before anything is written, so a failure leaves
  // the target as it was.
  Json* at = &target;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    if (last && at->is_object() && std::holds_alternative<ScriptIndex::Key>(steps[i].step)) {
      (*at)[std::get<ScriptIndex::Key>(steps[i].step).value] = std::move(value);
      return {};
    }
    auto next = select(*at, steps[i]);
    if (!next) return tl::unexpected(std::move(next.error()));
    at = *next;
  }
  *at = std::move(value);
  return {};
}

const Json* get_object_key_case_insensitive(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto exact = object.find(key);
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key().size() == key.size() && ascii_equal_ignore_case(it.key(), key)) return &*it;
  }
  return nullptr;
}

}  // namespace quorble::core::expression
