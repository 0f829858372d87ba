#include "ui/i18n/lookup.h"

#include <array>
#include <charconv>
#include <optional>

namespace quorble::ui::i18n {

namespace {

// The fixed keys with their hashes, both made by the compiler, so the enum
// form of tr costs what the literal form costs.
constexpr std::array<LiteralKey, kTextKeyCount> kTextKeys = {
#define QUORBLE_UI_TEXT_KEY_LITERAL(name, key) LiteralKey::prehashed(key, catalogue_hash(key)),
    QUORBLE_UI_TEXT_KEYS(QUORBLE_UI_TEXT_KEY_LITERAL)
#undef QUORBLE_UI_TEXT_KEY_LITERAL
};

// Decimal digits of a count: no grouping, no sign.
struct Decimal {
  explicit Decimal(std::uint64_t value) noexcept {
    length = static_cast<std::size_t>(std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr -
                                      digits.data());
  }
  std::string_view view() const noexcept { return {digits.data(), length}; }

  std::array<char, 20> digits{};
  std::size_t length = 0;
};

// The singular row of `key` ("project.item_count.one"), if the table has it.
std::optional<std::string_view> singular_text(const CatalogueTable& table, std::string_view key) {
  constexpr std::string_view kSuffix = ".one";
  std::array<char, 128> small;
  if (key.size() + kSuffix.size() <= small.size()) {
    key.copy(small.data(), key.size());
    kSuffix.copy(small.data() + key.size(), kSuffix.size());
    return table.get(std::string_view(small.data(), key.size() + kSuffix.size()));
  }
  std::string long_key(key);
  long_key += kSuffix;
  return table.get(long_key);
}

// The argument named `name`, the first one when several are.
const TextArg* find_arg(std::span<const TextArg> args, std::string_view name) noexcept {
  for (const TextArg& arg : args) {
    if (arg.name == name) return &arg;
  }
  return nullptr;
}

}  // namespace

std::string_view tr(UiLanguage language, TextKey key) noexcept {
  return tr(language, kTextKeys[static_cast<std::size_t>(key)]);
}

std::string tf(UiLanguage language, std::string_view key, std::span<const TextArg> args) {
  const CatalogueTable& table = catalogue_table(language);
  std::optional<std::string_view> found;
  for (const TextArg& arg : args) {
    if (arg.name == "count" && arg.value == "1") {
      found = singular_text(table, key);
      break;
    }
  }
  if (!found) found = table.get(key);
  const std::string_view templ = found.value_or(key);

  std::string out;
  out.reserve(templ.size() + 16);
  std::size_t i = 0;
  while (i < templ.size()) {
    const std::size_t open = templ.find('{', i);
    if (open == std::string_view::npos) break;
    out.append(templ, i, open - i);
    const std::size_t close = templ.find('}', open + 1);
    if (close == std::string_view::npos) {
      i = open;
      break;
    }
    const std::string_view name = templ.substr(open + 1, close - open - 1);
    const TextArg* arg = name.find('{') == std::string_view::npos ? find_arg(args, name) : nullptr;
    if (arg != nullptr) {
      out += arg->value;
      i = close + 1;
    } else {
      // Not a placeholder of ours: keep the brace and look again just past it.
      out.push_back('{');
      i = open + 1;
    }
  }
  out.append(templ, i, std::string_view::npos);
  return out;
}

std::string format_action_scope(UiLanguage language, std::uint64_t count) {
  const Decimal digits(count);
  return tf(language, "status.action_scope_layers",
            {{"label", tr(language, TextKey::StatusActionScope)}, {"count", digits.view()}});
}

std::string format_cache_progress(UiLanguage language, std::string_view file, std::uint64_t done,
                                  std::uint64_t total) {
  const Decimal done_digits(done);
  const Decimal total_digits(total);
  return tf(language, "status.cache_generating_detail",
            {{"label", tr(language, TextKey::StatusCacheGenerating)},
             {"file", file},
             {"done", done_digits.view()},
             {"total", total_digits.view()}});
}

std::string format_reference_toast(UiLanguage language, std::uint64_t count) {
  const std::string_view label = tr(language, TextKey::ToastCreatedReference);
  if (count <= 1) return std::string(label);
  const Decimal digits(count);
  return tf(language, "toast.created_reference_count", {{"label", label}, {"count", digits.view()}});
}

}  // namespace quorble::ui::i18n
