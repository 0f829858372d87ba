#include "ui/i18n/keys.h"

#include <array>

namespace quorble::ui::i18n {

namespace {

constexpr std::array<std::string_view, kTextKeyCount> kKeyStrings = {
#define QUORBLE_UI_TEXT_KEY_STRING(name, key) std::string_view(key),
    QUORBLE_UI_TEXT_KEYS(QUORBLE_UI_TEXT_KEY_STRING)
#undef QUORBLE_UI_TEXT_KEY_STRING
};

}  // namespace

std::string_view as_str(TextKey key) noexcept { return kKeyStrings[static_cast<std::size_t>(key)]; }

}  // namespace quorble::ui::i18n
