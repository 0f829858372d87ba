#include "core/base/json_duplicates.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"

namespace quorble::core {

namespace {

class DuplicateKeyFinder final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    if (levels_.size() >= kJsonMaxDepth) return too_deep();
    levels_.push_back(Level{true, {}, 0});
    return true;
  }
  bool key(string_t& k) override {
    Level& level = levels_.back();
    if (!level.keys.insert(k).second) {
      path_.emplace_back(k);
      duplicate_ = k;
      return false;
    }
    path_.emplace_back(k);
    return true;
  }
  bool end_object() override {
    levels_.pop_back();
    return value();
  }
  bool start_array(std::size_t) override {
    if (levels_.size() >= kJsonMaxDepth) return too_deep();
    levels_.push_back(Level{false, {}, 0});
    path_.emplace_back(std::size_t{0});
    return true;
  }
  bool end_array() override {
    levels_.pop_back();
    path_.pop_back();
    return value();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }
  bool deep() const { return deep_; }
  const std::vector<JsonPathSegment>& path() const { return path_; }

 private:
  bool too_deep() {
    deep_ = true;
    return false;
  }

  struct Level {
    bool is_object;
    std::unordered_set<std::string> keys;
    std::size_t index;
  };

  // A value (or a closed container) ends: inside an object its member's key
  // leaves the path; inside an array the next element's index takes its
  // place.
  bool value() {
    if (levels_.empty()) return true;
    if (levels_.back().is_object) {
      path_.pop_back();
    } else {
      path_.back() = ++levels_.back().index;
    }
    return true;
  }

  std::vector<Level> levels_;
  std::vector<JsonPathSegment> path_;
  std::optional<std::string> duplicate_;
  bool deep_ = false;
};

}  // namespace

std::optional<JsonError> find_duplicate_json_key(std::string_view text) {
  DuplicateKeyFinder finder;
  (void)Json::sax_parse(text.begin(), text.end(), &finder, nlohmann::json::input_format_t::json,
                        /*strict=*/true);
  if (finder.deep()) {
    JsonError error = json_custom_error("recursion limit exceeded");
    error.path = finder.path();
    return error;
  }
  if (!finder.duplicate()) return std::nullopt;
  JsonError error = json_duplicate_field(*finder.duplicate());
  error.path = finder.path();
  error.position = locate_json_value_end(text, error.path);
  return error;
}

}  // namespace quorble::core
