#include "api/project/document.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "core/base/json_duplicates.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/components/label_color_json.h"
#include "core/components/layer_component_json.h"
#include "core/project/project_json.h"
#include "core/types/enums.h"

namespace quorble::api::project {

namespace {

using core::Json;
using core::JsonResult;

// The field list of a record type; the model's layer metadata and
// composition settings are listed by LayerPropsData and CompositionConfigData.
template <class T>
struct Schema {
  using type = T;
};
template <>
struct Schema<core::LayerMetadata> {
  using type = LayerPropsData;
};
template <>
struct Schema<core::CompositionConfig> {
  using type = CompositionConfigData;
};
template <class T>
concept Record = requires { Schema<T>::type::kName; };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

template <class T>
constexpr bool kIsEnum = std::is_same_v<T, core::BlendMode> || std::is_same_v<T, core::MaskMode>;

bool json_is_finite(const Json& v) {
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  if (v.is_structured()) {
    for (const Json& e : v) {
      if (!json_is_finite(e)) return false;
    }
  }
  return true;
}

// ---- Text ------------------------------------------------------------------------

struct TextOut {
  core::JsonWriter w;
  std::vector<std::string> path;
  std::optional<std::string> error;

  explicit TextOut(core::JsonStyle style) : w(style) {}
  std::string where() const {
    std::string at = "$";
    for (const std::string& p : path) at += p;
    return at;
  }
  void refuse_non_finite() {
    if (error) return;
    error = "non-finite value at " + where();
  }
  // A failure of a project-model writer; its places are relative to the
  // value being written.
  void take(core::ProjectJsonWriteResult result) {
    if (result || error) return;
    constexpr std::string_view kAt = "non-finite value at ";
    std::string& message = result.error();
    if (message.starts_with(kAt)) message.insert(kAt.size(), where());
    error = std::move(message);
  }
};

template <class T>
void write_text(TextOut& out, const T& v);

// The stack of a record made for writing, straight from the live project.
void write_live_components(core::JsonWriter& w, const core::ComponentStack& stack, std::optional<std::string>& error) {
  if (auto written = core::write_component_stack_json(w, stack); !written && !error) {
    error = written.error().text();
  }
}

template <class T>
void write_text(TextOut& out, const T& v) {
  if constexpr (std::is_same_v<T, EntityData>) {
    if (v.live_components != nullptr) {
      out.w.begin_object();
      EntityData::visit_fields(v, [&](std::string_view key, const auto& field, FieldPresence) {
        out.path.push_back(fmt::format(".{}", key));
        out.w.key(key);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, Json>) {
          write_live_components(out.w, *v.live_components, out.error);
        } else {
          write_text(out, field);
        }
        out.path.pop_back();
      });
      out.w.end_object();
      return;
    }
  }
  if constexpr (std::is_same_v<T, bool>) {
    out.w.boolean(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
    out.w.number_u64(v);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!std::isfinite(v)) out.refuse_non_finite();
    out.w.number_f64(v);
  } else if constexpr (std::is_same_v<T, float>) {
    if (!std::isfinite(v)) out.refuse_non_finite();
    out.w.number_f32(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.w.string(v);
  } else if constexpr (std::is_same_v<T, Json>) {
    if (!json_is_finite(v)) out.refuse_non_finite();
    core::write_json_value(out.w, v);
  } else if constexpr (kIsEnum<T>) {
    out.w.string(core::enum_json_name(v));
  } else if constexpr (std::is_same_v<T, core::ProjectAssetManagerInner>) {
    out.take(core::write_asset_registry_json(out.w, v));
  } else if constexpr (std::is_same_v<T, core::ProjectDirectory>) {
    out.take(core::write_project_directory_json(out.w, v));
  } else if constexpr (std::is_same_v<T, core::ProjectItemDirectoryAssignment>) {
    out.take(core::write_item_assignment_json(out.w, v));
  } else if constexpr (std::is_same_v<T, std::optional<core::LayerLabelColor>>) {
    core::write_json_value(out.w, core::label_color_to_json(v));
  } else if constexpr (IsOptional<T>::value) {
    if (v) {
      write_text(out, *v);
    } else {
      out.w.null();
    }
  } else if constexpr (IsPair<T>::value) {
    out.w.begin_array();
    write_text(out, v.first);
    write_text(out, v.second);
    out.w.end_array();
  } else if constexpr (std::is_same_v<T, std::array<float, 3>>) {
    out.w.begin_array();
    for (float f : v) write_text(out, f);
    out.w.end_array();
  } else if constexpr (IsVector<T>::value) {
    out.w.begin_array();
    for (std::size_t i = 0; i < v.size(); ++i) {
      out.path.push_back(fmt::format("[{}]", i));
      write_text(out, v[i]);
      out.path.pop_back();
    }
    out.w.end_array();
  } else {
    static_assert(Record<T>);
    out.w.begin_object();
    Schema<T>::type::visit_fields(v, [&](std::string_view key, const auto& field, FieldPresence) {
      out.path.push_back(fmt::format(".{}", key));
      out.w.key(key);
      write_text(out, field);
      out.path.pop_back();
    });
    out.w.end_object();
  }
}

template <class T>
tl::expected<std::string, std::string> write_record_text(const T& record, core::JsonStyle style) {
  TextOut out(style);
  write_text(out, record);
  if (out.error) return tl::unexpected(std::move(*out.error));
  return std::move(out.w).take();
}

// ---- Value --------------------------------------------------------------------------

Json finite_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

template <class T>
Json to_value(const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
                std::is_same_v<T, std::string>) {
    return Json(v);
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    return finite_or_null(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, Json>) {
    return v;
  } else if constexpr (kIsEnum<T>) {
    return Json(std::string(core::enum_json_name(v)));
  } else if constexpr (std::is_same_v<T, core::ProjectAssetManagerInner>) {
    return core::asset_registry_value(v);
  } else if constexpr (std::is_same_v<T, core::ProjectDirectory>) {
    return core::project_directory_value(v);
  } else if constexpr (std::is_same_v<T, core::ProjectItemDirectoryAssignment>) {
    return core::item_assignment_value(v);
  } else if constexpr (std::is_same_v<T, std::optional<core::LayerLabelColor>>) {
    return core::label_color_to_json(v);
  } else if constexpr (IsOptional<T>::value) {
    return v ? to_value(*v) : Json(nullptr);
  } else if constexpr (IsPair<T>::value) {
    return Json::array({to_value(v.first), to_value(v.second)});
  } else if constexpr (std::is_same_v<T, std::array<float, 3>> || IsVector<T>::value) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(to_value(e));
    return out;
  } else {
    static_assert(Record<T>);
    Json out = Json::object();
    if constexpr (std::is_same_v<T, EntityData>) {
      if (v.live_components != nullptr) {
        // A record made for writing holds no tree; build it here.
        EntityData with_tree = v;
        with_tree.live_components = nullptr;
        auto tree = core::write_component_stack_json(*v.live_components);
        with_tree.components = tree ? std::move(*tree) : Json(nullptr);
        return to_value(with_tree);
      }
    }
    Schema<T>::type::visit_fields(
        v, [&](std::string_view key, const auto& field, FieldPresence) { out[std::string(key)] = to_value(field); });
    return out;
  }
}

// ---- Canonical text -----------------------------------------------------------------
//
// The compact text of to_value's tree, written without the tree: every
// record's members in ascending byte order of their keys, f32 widened to
// f64, non-finite numbers as null (the writer prints them so).

// A record's field positions with their keys in ascending byte order.
template <class S, class T>
const std::vector<std::size_t>& canonical_field_order() {
  static const std::vector<std::size_t> order = [] {
    std::vector<std::string_view> keys;
    T probe{};
    S::visit_fields(probe, [&](std::string_view key, auto&, FieldPresence) { keys.push_back(key); });
    std::vector<std::size_t> o(keys.size());
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = i;
    std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return o;
  }();
  return order;
}

struct CanonicalOut {
  core::JsonWriter w{core::JsonStyle::Compact};
  bool neutral_last_opened = false;
  std::optional<std::string> error;
};

template <class T>
void write_canonical(CanonicalOut& out, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    out.w.boolean(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
    out.w.number_u64(v);
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    out.w.number_f64(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.w.string(v);
  } else if constexpr (std::is_same_v<T, Json>) {
    // A tree's objects already hold their keys in byte order.
    core::write_json_value(out.w, v);
  } else if constexpr (kIsEnum<T>) {
    out.w.string(core::enum_json_name(v));
  } else if constexpr (std::is_same_v<T, core::ProjectAssetManagerInner> ||
                       std::is_same_v<T, core::ProjectDirectory> ||
                       std::is_same_v<T, core::ProjectItemDirectoryAssignment> ||
                       std::is_same_v<T, std::optional<core::LayerLabelColor>>) {
    core::write_json_value(out.w, to_value(v));
  } else if constexpr (IsOptional<T>::value) {
    if (v) {
      write_canonical(out, *v);
    } else {
      out.w.null();
    }
  } else if constexpr (IsPair<T>::value) {
    out.w.begin_array();
    write_canonical(out, v.first);
    write_canonical(out, v.second);
    out.w.end_array();
  } else if constexpr (std::is_same_v<T, std::array<float, 3>> || IsVector<T>::value) {
    out.w.begin_array();
    for (const auto& e : v) write_canonical(out, e);
    out.w.end_array();
  } else {
    static_assert(Record<T>);
    using S = typename Schema<T>::type;
    out.w.begin_object();
    for (const std::size_t wanted : canonical_field_order<S, T>()) {
      std::size_t at = 0;
      S::visit_fields(v, [&](std::string_view key, const auto& field, FieldPresence) {
        if (at++ != wanted) return;
        out.w.key(key);
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, ProjectData>) {
          if (out.neutral_last_opened && key == "last_opened_composition_id") return out.w.null();
          if (out.neutral_last_opened && key == "last_opened_time") return out.w.number_f64(0.0);
        }
        if constexpr (std::is_same_v<T, EntityData> && std::is_same_v<F, Json>) {
          if (v.live_components != nullptr) return write_live_components(out.w, *v.live_components, out.error);
        }
        write_canonical(out, field);
      });
    }
    out.w.end_object();
  }
}

// ---- Reading ---------------------------------------------------------------------------

template <class T>
JsonResult<void> assign(JsonResult<T> r, T& out) {
  if (!r) return tl::unexpected(std::move(r.error()));
  out = std::move(*r);
  return {};
}

template <class T>
JsonResult<void> read_value(const Json& v, T& out);

template <class T>
JsonResult<void> read_fixed_array(const Json& v, std::size_t n, std::string_view expected,
                                  core::FunctionRef<JsonResult<void>(std::size_t, const Json&)> element) {
  if (!v.is_array()) return tl::unexpected(core::json_invalid_type(v, expected));
  if (v.size() != n) return tl::unexpected(core::json_invalid_length(v.size(), expected));
  for (std::size_t i = 0; i < n; ++i) {
    if (auto r = element(i, v[i]); !r) return tl::unexpected(std::move(r.error()).within(i));
  }
  return {};
}

template <class T>
std::span<const core::JsonFieldSpec> field_specs() {
  static const std::vector<core::JsonFieldSpec> specs = [] {
    std::vector<core::JsonFieldSpec> out;
    T probe{};
    Schema<T>::type::visit_fields(probe, [&](std::string_view key, auto&, FieldPresence presence) {
      out.push_back({key, presence == FieldPresence::Required, {}});
    });
    return out;
  }();
  return specs;
}

template <class T>
JsonResult<void> read_value(const Json& v, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    return assign(core::read_json_bool(v), out);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return assign(core::read_json_u32(v), out);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return assign(core::read_json_u64(v), out);
  } else if constexpr (std::is_same_v<T, double>) {
    return assign(core::read_json_f64(v), out);
  } else if constexpr (std::is_same_v<T, float>) {
    return assign(core::read_json_f32(v), out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return assign(core::read_json_string(v), out);
  } else if constexpr (std::is_same_v<T, Json>) {
    out = v;
    return {};
  } else if constexpr (std::is_same_v<T, core::ProjectAssetManagerInner>) {
    return assign(core::read_asset_registry_json(v), out);
  } else if constexpr (std::is_same_v<T, core::ProjectDirectory>) {
    return assign(core::read_project_directory_json(v), out);
  } else if constexpr (std::is_same_v<T, core::ProjectItemDirectoryAssignment>) {
    return assign(core::read_item_assignment_json(v), out);
  } else if constexpr (kIsEnum<T>) {
    // Only the bare name is a stored form.
    if (!v.is_string()) return tl::unexpected(core::json_invalid_type(v, "a string"));
    return assign(core::read_enum_json<T>(v), out);
  } else if constexpr (std::is_same_v<T, std::optional<core::LayerLabelColor>>) {
    return assign(core::read_label_color_json(v), out);
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto r = read_value(v, inner); !r) return r;
    out = std::move(inner);
    return {};
  } else if constexpr (IsPair<T>::value) {
    return read_fixed_array<T>(v, 2, "a tuple of size 2", [&](std::size_t i, const Json& e) {
      return i == 0 ? read_value(e, out.first) : read_value(e, out.second);
    });
  } else if constexpr (std::is_same_v<T, std::array<float, 3>>) {
    return read_fixed_array<T>(v, 3, "an array of length 3",
                               [&](std::size_t i, const Json& e) { return read_value(e, out[i]); });
  } else if constexpr (IsVector<T>::value) {
    out.clear();
    if (v.is_array()) out.reserve(v.size());
    return core::read_json_sequence(v, [&](std::size_t, const Json& e) -> JsonResult<void> {
      out.emplace_back();
      return read_value(e, out.back());
    });
  } else {
    static_assert(Record<T>);
    return core::read_json_record(v, std::string("struct ") + std::string(Schema<T>::type::kName), field_specs<T>(),
                                  [&](std::size_t index, const Json& value) -> JsonResult<void> {
                                    std::size_t at = 0;
                                    JsonResult<void> result;
                                    Schema<T>::type::visit_fields(
                                        out, [&](std::string_view, auto& field, FieldPresence) {
                                          if (at++ == index) result = read_value(value, field);
                                        });
                                    return result;
                                  });
  }
}

JsonResult<void> check_shape(const Json& v, bool object, std::string_view key) {
  if (object ? v.is_object() : v.is_array()) return {};
  return tl::unexpected(core::json_invalid_type(v, object ? "a map" : "a sequence").within(key));
}

}  // namespace

tl::expected<std::string, std::string> write_project_document(const ProjectData& data) {
  return write_record_text(data, core::JsonStyle::Pretty);
}

tl::expected<std::string, std::string> write_project_document_compact(const ProjectData& data) {
  return write_record_text(data, core::JsonStyle::Compact);
}

tl::expected<std::string, std::string> write_composition_data(const CompositionData& data) {
  return write_record_text(data, core::JsonStyle::Compact);
}

nlohmann::json project_document_value(const ProjectData& data) { return to_value(data); }

tl::expected<std::string, std::string> write_project_document_canonical(const ProjectData& data,
                                                                       bool neutral_last_opened) {
  CanonicalOut out;
  out.neutral_last_opened = neutral_last_opened;
  write_canonical(out, data);
  if (out.error) return tl::unexpected(std::move(*out.error));
  return std::move(out.w).take();
}

core::JsonResult<ProjectData> read_project_data(const nlohmann::json& value) {
  ProjectData data;
  if (auto r = read_value(value, data); !r) return tl::unexpected(std::move(r.error()));
  // The media layer's settings must at least have their outer shape.
  if (auto r = check_shape(data.proxy_config, true, "proxy_config"); !r) return tl::unexpected(std::move(r.error()));
  return data;
}

core::JsonResult<CompositionData> read_composition_data(const nlohmann::json& value) {
  CompositionData data;
  if (auto r = read_value(value, data); !r) return tl::unexpected(std::move(r.error()));
  return data;
}

namespace {

tl::expected<std::uint32_t, ProjectLoadError> version_of(const Json& tree, const std::filesystem::path& path) {
  if (tree.is_object()) {
    const auto it = tree.find("version");
    // Only an integer written without fraction or exponent counts.
    if (it != tree.end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xFFFFFFFFull) {
      return static_cast<std::uint32_t>(it->get<std::uint64_t>());
    }
  }
  return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Schema, path,
                                               "project version must be an unsigned 32-bit integer", "$.version"));
}

}  // namespace

tl::expected<std::uint32_t, ProjectLoadError> read_project_version(std::string_view text,
                                                                 const std::filesystem::path& path) {
  auto tree = core::parse_json(text);
  if (!tree) return tl::unexpected(ProjectLoadError::from_json(ProjectLoadErrorKind::Parse, path, tree.error()));
  return version_of(*tree, path);
}

tl::expected<ProjectData, ProjectLoadError> decode_project_data(std::string_view text, const std::filesystem::path& path) {
  // One parse serves the version probe and the record read; the text is
  // scanned again only to place an error. File times may exceed 64 bits.
  auto tree = core::parse_json(text, core::JsonParseOptions{core::kProjectJsonWideIntegerKeys});
  if (!tree) return tl::unexpected(ProjectLoadError::from_json(ProjectLoadErrorKind::Parse, path, tree.error()));
  auto version = version_of(*tree, path);
  if (!version) return tl::unexpected(std::move(version.error()));
  if (*version != PROJECT_SCHEMA_VERSION) {
    ProjectLoadError error = ProjectLoadError::make(
        ProjectLoadErrorKind::FutureVersion, path,
        fmt::format("unsupported project version {}; expected {}", *version, PROJECT_SCHEMA_VERSION), "$.version");
    error.found_version = *version;
    return tl::unexpected(std::move(error));
  }
  // The tree keeps only the last of a repeated key: a document giving two
  // values for one field is refused rather than read either way.
  if (auto duplicate = core::find_duplicate_json_key(text)) {
    return tl::unexpected(ProjectLoadError::from_json(ProjectLoadErrorKind::Schema, path, std::move(*duplicate)));
  }
  auto data = read_project_data(*tree);
  if (!data) {
    return tl::unexpected(ProjectLoadError::from_json(ProjectLoadErrorKind::Schema, path,
                                                      core::with_json_text_position(std::move(data.error()), text)));
  }
  return std::move(*data);
}

}  // namespace quorble::api::project
