#pragma once

// One streaming JSON text writer, compact or pretty.
//
// Keys come out in the order the caller writes them. f32 values print as the
// shortest text that reads back as the same f32 (0.1f -> 0.1), f64 as the
// shortest round-trip text; non-finite floats print as null. The pretty form
// puts one member or element per line, indented two spaces per level, with
// ": " after keys; empty containers print as [] and {}.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorble::core {

enum class JsonStyle : std::uint8_t { Compact, Pretty };

class JsonWriter {
 public:
  explicit JsonWriter(JsonStyle style = JsonStyle::Compact) : style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The next value inside an object is the member with this key.
  void key(std::string_view k);

  void null();
  void boolean(bool v);
  void number_f32(float v);
  void number_f64(double v);
  void number_u64(std::uint64_t v);
  void number_i64(std::int64_t v);
  void string(std::string_view v);
  // Text that already is one valid JSON value (caller's responsibility).
  void raw_value(std::string_view json_text);

  // Convenience: key(k) followed by the value.
  void member_null(std::string_view k) { key(k); null(); }
  void member(std::string_view k, bool v) { key(k); boolean(v); }
  void member(std::string_view k, float v) { key(k); number_f32(v); }
  void member(std::string_view k, double v) { key(k); number_f64(v); }
  void member(std::string_view k, std::uint32_t v) { key(k); number_u64(v); }
  void member(std::string_view k, std::uint64_t v) { key(k); number_u64(v); }
  void member(std::string_view k, std::int32_t v) { key(k); number_i64(v); }
  void member(std::string_view k, std::int64_t v) { key(k); number_i64(v); }
  void member(std::string_view k, std::string_view v) { key(k); string(v); }
  void member(std::string_view k, const char* v) { key(k); string(v); }

  // Whether a key or string was not valid UTF-8 and went out with
  // replacement characters (append_json_string): callers that must store
  // exactly what they were given refuse the text then.
  bool replaced_invalid_text() const { return replaced_invalid_text_; }

  const std::string& text() const& { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  void before_value();
  void newline_indent();
  // Keeps room for the next small pieces; a large text grows into memory
  // taken in big pages (see the definition).
  void keep_room() {
    if (out_.capacity() - out_.size() < kRoomSlack) grow();
  }
  void grow();
  static constexpr std::size_t kRoomSlack = 4096;

  struct Level {
    bool is_object;
    bool empty = true;
  };

  JsonStyle style_;
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  bool replaced_invalid_text_ = false;
};

// Appends a JSON string literal (quotes and escapes: \" \\ \b \f \n \r \t,
// other control characters as \u00XX; valid UTF-8 as given). Bytes that are
// not valid UTF-8 are written as U+FFFD, one per maximal invalid subpart:
// no reader could take them back, and one such name would make a whole
// saved document unreadable. False when that happened.
bool append_json_string(std::string& out, std::string_view text);

// Writes a tree value through the writer: object keys in the tree's
// (ascending byte) order, numbers as stored in the tree.
void write_json_value(JsonWriter& writer, const nlohmann::json& value);
std::string json_to_text(const nlohmann::json& value, JsonStyle style = JsonStyle::Compact);

}  // namespace quorble::core
