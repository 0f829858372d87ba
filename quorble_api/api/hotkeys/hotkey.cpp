#include "api/hotkeys/hotkey.h"

#include <array>

#include "core/base/text.h"

namespace quorble::api::hotkeys {

namespace {

std::string_view trim(std::string_view s) { return core::trim_white_space(s); }

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> options) {
  for (std::string_view o : options) {
    if (s == o) return true;
  }
  return false;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Hotkey> Hotkey::from_str(std::string_view text) {
  Hotkey out;
  std::optional<std::string> key;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string_view piece = trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos
                                                                                          : plus - start));
    const std::string lower = core::ascii_lower(piece);
    if (is_one_of(lower, {"cmd", "win", "logo", "super"})) {
      out.cmd = true;
    } else if (is_one_of(lower, {"ctrl", "control"})) {
      out.ctrl = true;
    } else if (is_one_of(lower, {"alt", "opt", "option"})) {
      out.alt = true;
    } else if (lower == "shift") {
      out.shift = true;
    } else if (is_one_of(lower, {"phys", "physical"})) {
      out.physical = true;
    } else {
      key = std::string(piece);
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!key || key->empty()) return std::nullopt;
  out.key = std::move(*key);
  return out;
}

std::string Hotkey::display_shortcut() const {
  std::string out;
  auto add = [&](std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  if (cmd) add("Cmd");
  if (ctrl) add("Ctrl");
  if (alt) add("Alt");
  if (shift) add("Shift");
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kShown = {{
      {"Plus", "+"}, {"Slash", "/"}, {"Equal", "="}, {"Minus", "-"}, {"Colon", ":"},
      {"Semicolon", ";"}, {"BracketLeft", "["}, {"BracketRight", "]"}, {"QuestionMark", "?"},
  }};
  std::string_view shown = key;
  for (const auto& [name, character] : kShown) {
    if (key == name) shown = character;
  }
  if (physical && shown == std::string_view(key)) {
    const std::string_view k = key;
    // One character after the prefix (a whole code point, not a byte).
    auto single_after = [&](std::string_view prefix) -> std::optional<std::string_view> {
      if (!k.starts_with(prefix) || k.size() == prefix.size()) return std::nullopt;
      const std::string_view rest = k.substr(prefix.size());
      const auto cp = core::decode_utf8(rest, 0);
      if (!cp || cp->length != rest.size()) return std::nullopt;
      return rest;
    };
    if (auto c = single_after("Key")) {
      shown = *c;
    } else if (auto d = single_after("Digit")) {
      shown = *d;
    }
  }
  add(shown);
  return out;
}

std::string canonical_binding_key(std::string_view key) {
  const std::string k = core::ascii_lower(key);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kAliases = {{
      {"]", "bracketright"},  {"closebracket", "bracketright"}, {"[", "bracketleft"}, {"openbracket", "bracketleft"},
      {"up", "arrowup"},      {"down", "arrowdown"},            {"left", "arrowleft"}, {"right", "arrowright"},
      {"return", "enter"},    {"plus", "+"},                    {"equal", "="},        {"minus", "-"},
      {"slash", "/"},         {"colon", ":"},                   {"comma", ","},        {"period", "."},
      {"semicolon", ";"},     {"questionmark", "?"},
  }};
  for (const auto& [from, to] : kAliases) {
    if (k == from) return std::string(to);
  }
  if (k.size() == 4 && k.starts_with("key") && is_ascii_letter(k[3])) return k.substr(3);
  if (k.size() == 6 && k.starts_with("digit") && is_ascii_digit(k[5])) return k.substr(5);
  return k;
}

std::optional<std::string> shifted_punctuation(const Hotkey& hotkey) {
  if (!hotkey.physical || !hotkey.shift) return std::nullopt;
  const std::string k = canonical_binding_key(hotkey.key);
  if (k == "-") return "_";
  if (k == "/") return "?";
  if (k == ";") return ":";
  if (k == "=") return "+";
  return std::nullopt;
}

bool same_hotkey_binding(const Hotkey& a, const Hotkey& b) {
  if (a.cmd != b.cmd || a.ctrl != b.ctrl || a.alt != b.alt || a.shift != b.shift) return false;
  const auto a_shifted = shifted_punctuation(a);
  const auto b_shifted = shifted_punctuation(b);
  if (!a.alt && a.physical != b.physical && !a_shifted && !b_shifted) return false;
  const std::string a_key = a_shifted ? *a_shifted : canonical_binding_key(a.key);
  const std::string b_key = b_shifted ? *b_shifted : canonical_binding_key(b.key);
  return a_key == b_key;
}

bool conflicts_with_text_input(const Hotkey& hotkey) {
  const std::string k = canonical_binding_key(hotkey.key);
  if (!hotkey.cmd && !hotkey.ctrl) {
    if (k.size() == 1 && k[0] >= 33 && k[0] <= 126) return true;
    if (k.starts_with("digit") && k.size() > 4) return true;
    return is_one_of(k, {"tab", "end", "home", "space", "enter", "quote", "delete", "pageup", "escape", "arrowup",
                         "pagedown", "backspace", "backquote", "backslash", "arrowleft", "arrowdown", "arrowright",
                         "bracketleft", "bracketright"});
  }
  if (is_one_of(k, {"end", "home", "pageup", "pagedown", "delete", "backspace", "arrowup", "arrowdown", "arrowleft",
                    "arrowright"})) {
    return hotkey.cmd && !hotkey.ctrl && !hotkey.alt;
  }
  if (k.size() == 1 && is_ascii_letter(k[0])) {
    if (hotkey.cmd && !hotkey.ctrl && !hotkey.alt) return is_one_of(k, {"a", "c", "v", "x", "z"});
    if (hotkey.ctrl && !hotkey.cmd && !hotkey.alt) {
      return is_one_of(k, {"a", "b", "d", "e", "f", "h", "k", "n", "o", "p", "t", "u", "v"});
    }
  }
  return false;
}

}  // namespace quorble::api::hotkeys
