#include "ui/theme/toml_theme_reader.h"

// The Debian build of the TOML library is compiled with exceptions; this
// file uses it header-only with exceptions off, so parse failures are values.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/json_read.h"
#include "core/base/text.h"

namespace quorble::ui::theme {

namespace {

// A fault met while reading: its message, and where it lies when known.
struct Fault {
  std::string message;
  std::optional<toml::source_region> region;
  // Keys from the root to the offending value, for faults without a place.
  std::vector<std::string> path;
};

using ReadResult = tl::expected<void, Fault>;

bool has_place(const toml::source_region& region) noexcept { return region.begin.line != 0; }

Fault fault_at(std::string message, const toml::node& node, std::vector<std::string> path) {
  Fault f{std::move(message), std::nullopt, std::move(path)};
  if (has_place(node.source())) f.region = node.source();
  return f;
}

// What was met, as the record messages name it.
std::string found_text(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::boolean:
      return fmt::format("boolean `{}`", *node.value<bool>() ? "true" : "false");
    case toml::node_type::integer:
      return fmt::format("integer `{}`", *node.value<std::int64_t>());
    case toml::node_type::floating_point:
      return fmt::format("floating point `{}`", core::json_float_found_text(*node.value<double>()));
    case toml::node_type::string: {
      std::string out = "string ";
      core::append_quoted_debug_string(out, *node.value<std::string_view>());
      return out;
    }
    case toml::node_type::array:
      return "sequence";
    default:
      // Tables, inline tables and date-times.
      return "map";
  }
}

// The entries of a table in the order they stand in the text (the library
// keeps them sorted by key).
std::vector<std::pair<std::string_view, const toml::node*>> entries_in_text_order(const toml::table& table) {
  std::vector<std::pair<std::string_view, const toml::node*>> entries;
  entries.reserve(table.size());
  for (const auto& [key, node] : table) entries.emplace_back(key.str(), &node);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const toml::source_position pa = a.second->source().begin;
    const toml::source_position pb = b.second->source().begin;
    return std::pair(pa.line, pa.column) < std::pair(pb.line, pb.column);
  });
  return entries;
}

// Name, key order and fields of each section record.
template <class Record>
struct RecordFields;

#define QUORBLE_THEME_KEY_NAME(section, key, shipped) std::string_view(#key),
#define QUORBLE_THEME_KEY_MEMBER(section, key, shipped) &R::key,
#define QUORBLE_THEME_RECORD_FIELDS(section, Record, Tokens, KEYS)                \
  template <>                                                                       \
  struct RecordFields<Record> {                                                     \
    using R = Record;                                                               \
    static constexpr std::string_view kName = #Record;                              \
    static constexpr std::string_view kKeys[] = {KEYS(QUORBLE_THEME_KEY_NAME)};     \
    static constexpr std::string R::*kMembers[] = {KEYS(QUORBLE_THEME_KEY_MEMBER)}; \
  };
QUORBLE_THEME_SECTIONS(QUORBLE_THEME_RECORD_FIELDS)
#undef QUORBLE_THEME_RECORD_FIELDS
#undef QUORBLE_THEME_KEY_MEMBER
#undef QUORBLE_THEME_KEY_NAME

template <class Record>
ReadResult read_section(const toml::node& value, std::string_view section, Record& record) {
  using Fields = RecordFields<Record>;
  constexpr std::size_t kCount = std::size(Fields::kKeys);
  const auto path = [&](std::string_view key = {}) {
    std::vector<std::string> p{std::string(section)};
    if (!key.empty()) p.emplace_back(key);
    return p;
  };

  if (const toml::array* array = value.as_array()) {
    // By position, in key order; elements past the last key are not looked at.
    const std::size_t present = std::min(array->size(), kCount);
    for (std::size_t i = 0; i < present; ++i) {
      const toml::node& element = *array->get(i);
      if (!element.is_string()) {
        return tl::unexpected(
            fault_at(fmt::format("invalid type: {}, expected a string", found_text(element)), element, path()));
      }
      record.*Fields::kMembers[i] = element.as_string()->get();
    }
    if (array->size() < kCount) {
      return tl::unexpected(fault_at(fmt::format("invalid length {}, expected struct {} with {} element{}",
                                                 array->size(), Fields::kName, kCount, kCount == 1 ? "" : "s"),
                                     value, path()));
    }
    return {};
  }

  const toml::table* table = value.as_table();
  if (table == nullptr && !value.is_date() && !value.is_time() && !value.is_date_time()) {
    return tl::unexpected(
        fault_at(fmt::format("invalid type: {}, expected struct {}", found_text(value), Fields::kName), value, path()));
  }
  // A date-time reads as a table that holds none of the keys.
  bool filled[kCount] = {};
  if (table != nullptr) {
    for (const auto& [key, node] : entries_in_text_order(*table)) {
      const auto* known = std::find(std::begin(Fields::kKeys), std::end(Fields::kKeys), key);
      if (known == std::end(Fields::kKeys)) continue;
      const auto index = static_cast<std::size_t>(known - std::begin(Fields::kKeys));
      if (filled[index]) {
        return tl::unexpected(fault_at(fmt::format("duplicate field `{}`", key), *node, path(key)));
      }
      if (!node->is_string()) {
        return tl::unexpected(
            fault_at(fmt::format("invalid type: {}, expected a string", found_text(*node)), *node, path(key)));
      }
      record.*Fields::kMembers[index] = node->as_string()->get();
      filled[index] = true;
    }
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!filled[i]) return tl::unexpected(fault_at(fmt::format("missing field `{}`", Fields::kKeys[i]), value, path()));
  }
  return {};
}

// One section of the root: its name and its reader.
struct SectionReader {
  std::string_view name;
  ReadResult (*read)(const toml::node& value, ThemeColorConfig& config);
};

constexpr SectionReader kSections[] = {
#define QUORBLE_THEME_SECTION_READER(section, Record, Tokens, KEYS)                        \
  {#section, [](const toml::node& value, ThemeColorConfig& config) -> ReadResult {         \
     return read_section<Record>(value, #section, config.section);                          \
   }},
    QUORBLE_THEME_SECTIONS(QUORBLE_THEME_SECTION_READER)
#undef QUORBLE_THEME_SECTION_READER
};

tl::expected<ThemeColorConfig, Fault> read_root(const toml::table& root) {
  ThemeColorConfig config;
  bool present[std::size(kSections)] = {};
  for (const auto& [key, node] : entries_in_text_order(root)) {
    for (std::size_t i = 0; i < std::size(kSections); ++i) {
      if (kSections[i].name != key) continue;
      if (auto read = kSections[i].read(*node, config); !read) return tl::unexpected(std::move(read.error()));
      present[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < std::size(kSections); ++i) {
    if (!present[i]) return tl::unexpected(fault_at(fmt::format("missing field `{}`", kSections[i].name), root, {}));
  }
  return config;
}

// Line `line` (1-based) of the text, without its line end.
std::string_view text_line(std::string_view text, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t l = 1; l < line; ++l) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::string_view rest = text.substr(start);
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return rest;
}

std::string describe(std::string_view text, const Fault& fault) {
  if (!fault.region) {
    std::string out = fault.message;
    if (!fault.path.empty()) {
      out += "\nin `";
      for (std::size_t i = 0; i < fault.path.size(); ++i) {
        if (i > 0) out += '.';
        out += fault.path[i];
      }
      out += '`';
    }
    return out;
  }
  const toml::source_position begin = fault.region->begin;
  const toml::source_position end = fault.region->end;
  const std::string content = core::utf8_lossy(text_line(text, begin.line));
  // Columns count characters, as the reader counts them.
  const std::size_t column = std::max<std::size_t>(begin.column, 1);
  const std::size_t line_chars = core::code_point_count(content);
  const std::size_t remaining = line_chars >= column - 1 ? line_chars - (column - 1) : 0;
  std::size_t marks = remaining;
  if (end.line == begin.line && end.column > begin.column) marks = std::min<std::size_t>(end.column - begin.column, remaining);
  marks = std::max<std::size_t>(marks, 1);

  const std::string line_number = std::to_string(begin.line);
  const std::string gutter(line_number.size() + 1, ' ');
  std::string out = fmt::format("TOML parse error at line {}, column {}\n", begin.line, column);
  out += gutter + "|\n";
  out += line_number + " | " + content + "\n";
  out += gutter + "|" + std::string(column, ' ') + std::string(marks, '^') + "\n";
  out += fault.message;
  return out;
}

}  // namespace

tl::expected<ThemeColorConfig, std::string> read_theme_toml(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    Fault fault{std::string(error.description()), std::nullopt, {}};
    if (has_place(error.source())) fault.region = error.source();
    return tl::unexpected(describe(text, fault));
  }
  auto config = read_root(parsed.table());
  if (!config) return tl::unexpected(describe(text, config.error()));
  return std::move(*config);
}

}  // namespace quorble::ui::theme
