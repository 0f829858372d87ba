#include "core/project/project_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/json_u128.h"
#include "core/base/json_write.h"
#include "core/base/text.h"

namespace quorble::core {

namespace {

enum class Presence : std::uint8_t {
  Required,
  // Absent or null reads as empty.
  Optional,
  // Absent takes the record's default.
  Default,
};

// ---- field lists ---------------------------------------------------------------------
// Each record lists its fields once; writing, reading and the value form
// all follow these lists. `kRequiredPositions`: how many leading values the
// array form must give, optional ones included; later ones may be left off.

template <class T>
struct Fields;

template <>
struct Fields<VideoMetadata> {
  static constexpr std::string_view kName = "VideoMetadata";
  static constexpr std::size_t kRequiredPositions = 6;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("width", r.width, Presence::Required);
    f("height", r.height, Presence::Required);
    f("duration_secs", r.duration_secs, Presence::Required);
    f("frame_rate", r.frame_rate, Presence::Required);
    f("codec", r.codec, Presence::Required);
    f("total_frames", r.total_frames, Presence::Required);
    f("has_alpha", r.has_alpha, Presence::Default);
  }
};

template <>
struct Fields<ImageMetadata> {
  static constexpr std::string_view kName = "ImageMetadata";
  static constexpr std::size_t kRequiredPositions = 2;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("width", r.width, Presence::Required);
    f("height", r.height, Presence::Required);
  }
};

template <>
struct Fields<AudioMetadata> {
  static constexpr std::string_view kName = "AudioMetadata";
  static constexpr std::size_t kRequiredPositions = 3;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("duration_secs", r.duration_secs, Presence::Required);
    f("sample_rate", r.sample_rate, Presence::Required);
    f("channels", r.channels, Presence::Required);
  }
};

template <>
struct Fields<CompositionMetadata> {
  static constexpr std::string_view kName = "CompositionMetadata";
  static constexpr std::size_t kRequiredPositions = 4;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("width", r.width, Presence::Required);
    f("height", r.height, Presence::Required);
    f("frame_rate", r.frame_rate, Presence::Required);
    f("duration_secs", r.duration_secs, Presence::Required);
  }
};

template <>
struct Fields<MediaSourceFingerprint> {
  static constexpr std::string_view kName = "MediaSourceFingerprint";
  static constexpr std::size_t kRequiredPositions = 3;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("size_bytes", r.size_bytes, Presence::Required);
    f("modified_unix_nanos", r.modified_unix_nanos, Presence::Required);
    f("sampled_content_hash", r.sampled_content_hash, Presence::Required);
  }
};

template <>
struct Fields<ProxyArtifactMetadata> {
  static constexpr std::string_view kName = "ProxyArtifactMetadata";
  static constexpr std::size_t kRequiredPositions = 4;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("schema_version", r.schema_version, Presence::Required);
    f("quality_key", r.quality_key, Presence::Required);
    f("source_fingerprint", r.source_fingerprint, Presence::Optional);
    f("artifact_path", r.artifact_path, Presence::Optional);
  }
};

template <>
struct Fields<ProjectAsset> {
  static constexpr std::string_view kName = "ProjectAsset";
  static constexpr std::size_t kRequiredPositions = 6;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("id", r.id, Presence::Required);
    f("name", r.name, Presence::Required);
    f("file_path", r.file_path, Presence::Optional);
    f("asset_type", r.asset_type, Presence::Required);
    f("metadata", r.metadata, Presence::Required);
    f("imported_at", r.imported_at, Presence::Required);
    f("version", r.version, Presence::Default);
    f("source_fingerprint", r.source_fingerprint, Presence::Optional);
    f("probe_error_code", r.probe_error_code, Presence::Optional);
    f("proxy_metadata", r.proxy_metadata, Presence::Optional);
  }
};

template <>
struct Fields<ProjectDirectory> {
  static constexpr std::string_view kName = "ProjectDirectory";
  static constexpr std::size_t kRequiredPositions = 3;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("id", r.id, Presence::Required);
    f("name", r.name, Presence::Required);
    f("parent_id", r.parent_id, Presence::Optional);
  }
};

template <>
struct Fields<ProjectItemDirectoryAssignment> {
  static constexpr std::string_view kName = "ProjectItemDirectoryAssignment";
  static constexpr std::size_t kRequiredPositions = 2;
  template <class S, class F>
  static void visit(S& r, F&& f) {
    f("item", r.item, Presence::Required);
    f("directory_id", r.directory_id, Presence::Required);
  }
};

template <class T>
concept Record = requires { Fields<T>::kName; };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

constexpr std::string_view kAssetTypeNames[] = {"Video", "Image", "Audio", "Composition"};
constexpr std::string_view kItemNames[] = {"Asset", "Composition"};

bool is_path_key(std::string_view key) { return key == "file_path" || key == "artifact_path"; }

// ---- writing ---------------------------------------------------------------------------

struct Out {
  JsonWriter& w;
  std::string where;
  std::optional<std::string> error;

  void fail(std::string message) {
    if (!error) error = std::move(message);
  }
};

template <class T>
void write_field(Out& out, const T& v, std::string_view key);

template <class T>
void write_record(Out& out, const T& r) {
  out.w.begin_object();
  Fields<T>::visit(r, [&](std::string_view key, const auto& field, Presence) {
    const std::size_t mark = out.where.size();
    out.where += '.';
    out.where += key;
    out.w.key(key);
    write_field(out, field, key);
    out.where.resize(mark);
  });
  out.w.end_object();
}

template <class T>
void write_field(Out& out, const T& v, std::string_view key) {
  if constexpr (std::is_same_v<T, bool>) {
    out.w.boolean(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
    out.w.number_u64(v);
  } else if constexpr (std::is_same_v<T, u128>) {
    out.w.raw_value(u128_text(v));
  } else if constexpr (std::is_same_v<T, double>) {
    if (!std::isfinite(v)) out.fail("non-finite value at " + out.where);
    out.w.number_f64(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!is_valid_utf8(v)) {
      out.fail(is_path_key(key) ? "path contains invalid UTF-8 characters"
                                : "text contains invalid UTF-8 characters at " + out.where);
    }
    out.w.string(v);
  } else if constexpr (std::is_same_v<T, AssetType>) {
    out.w.string(kAssetTypeNames[static_cast<std::size_t>(v)]);
  } else if constexpr (std::is_same_v<T, AssetMetadata>) {
    out.w.begin_object();
    std::visit(
        [&](const auto& record) {
          const std::string_view name = kAssetTypeNames[v.index()];
          out.w.key(name);
          const std::size_t mark = out.where.size();
          out.where += '.';
          out.where += name;
          write_record(out, record);
          out.where.resize(mark);
        },
        v);
    out.w.end_object();
  } else if constexpr (std::is_same_v<T, ProjectItemRef>) {
    out.w.begin_object();
    out.w.key(kItemNames[static_cast<std::size_t>(v.kind)]);
    out.w.number_u64(v.id);
    out.w.end_object();
  } else if constexpr (IsOptional<T>::value) {
    if (v) {
      write_field(out, *v, key);
    } else {
      out.w.null();
    }
  } else {
    static_assert(Record<T>);
    write_record(out, v);
  }
}

ProjectJsonWriteResult finish(Out& out) {
  if (out.error) return tl::unexpected(std::move(*out.error));
  return {};
}

std::vector<const ProjectAsset*> sorted_assets(const ProjectAssetManagerInner& registry) {
  std::vector<const ProjectAsset*> out;
  out.reserve(registry.assets.size());
  for (const auto& [id, asset] : registry.assets) out.push_back(&asset);
  std::ranges::sort(out, {}, [](const ProjectAsset* a) { return a->id; });
  return out;
}

// ---- value form --------------------------------------------------------------------------

template <class T>
Json to_value(const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint32_t> ||
                std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::string>) {
    return Json(v);
  } else if constexpr (std::is_same_v<T, u128>) {
    return json_u128_value(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return std::isfinite(v) ? Json(v) : Json(nullptr);
  } else if constexpr (std::is_same_v<T, AssetType>) {
    return Json(std::string(kAssetTypeNames[static_cast<std::size_t>(v)]));
  } else if constexpr (std::is_same_v<T, AssetMetadata>) {
    Json out = Json::object();
    std::visit(
        [&](const auto& r) { out[std::string(kAssetTypeNames[v.index()])] = to_value(r); },
        v);
    return out;
  } else if constexpr (std::is_same_v<T, ProjectItemRef>) {
    Json out = Json::object();
    out[std::string(kItemNames[static_cast<std::size_t>(v.kind)])] = v.id;
    return out;
  } else if constexpr (IsOptional<T>::value) {
    return v ? to_value(*v) : Json(nullptr);
  } else {
    static_assert(Record<T>);
    Json out = Json::object();
    Fields<T>::visit(v, [&](std::string_view key, const auto& field, Presence) {
      out[std::string(key)] = to_value(field);
    });
    return out;
  }
}

// ---- reading -----------------------------------------------------------------------------

template <class T>
JsonResult<void> assign(JsonResult<T> r, T& out) {
  if (!r) return tl::unexpected(std::move(r.error()));
  out = std::move(*r);
  return {};
}

template <class T>
JsonResult<void> read_field(const Json& v, T& out, std::size_t depth);

template <class T>
JsonResult<void> read_record(const Json& v, T& out, std::size_t depth) {
  if (depth > kJsonMaxDepth) return tl::unexpected(json_custom_error("recursion limit exceeded"));
  static const std::vector<JsonFieldSpec> specs = [] {
    std::vector<JsonFieldSpec> s;
    T probe{};
    Fields<T>::visit(probe, [&](std::string_view key, auto&, Presence p) {
      s.push_back({key, p == Presence::Required, {}});
    });
    return s;
  }();
  const std::string name = fmt::format("struct {}", Fields<T>::kName);
  if (v.is_array() && v.size() < Fields<T>::kRequiredPositions) {
    return tl::unexpected(json_invalid_length(
        v.size(), fmt::format("{} with {} elements", name, specs.size())));
  }
  return read_json_record(v, Fields<T>::kName, specs,
                          [&](std::size_t index, const Json& value) -> JsonResult<void> {
                            std::size_t at = 0;
                            JsonResult<void> result;
                            Fields<T>::visit(out, [&](std::string_view, auto& field, Presence) {
                              if (at++ == index) result = read_field(value, field, depth + 1);
                            });
                            return result;
                          });
}

template <class T>
JsonResult<void> read_field(const Json& v, T& out, std::size_t depth) {
  if constexpr (std::is_same_v<T, bool>) {
    return assign(read_json_bool(v), out);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return assign(read_json_u32(v), out);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return assign(read_json_u64(v), out);
  } else if constexpr (std::is_same_v<T, u128>) {
    return assign(read_json_u128(v), out);
  } else if constexpr (std::is_same_v<T, double>) {
    // Whole numbers are taken too; null (what a non-finite value is written
    // as) is not.
    return assign(read_json_f64(v), out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return assign(read_json_string(v), out);
  } else if constexpr (std::is_same_v<T, AssetType>) {
    auto index = read_json_unit_enum(v, kAssetTypeNames);
    if (!index) return tl::unexpected(std::move(index.error()));
    out = static_cast<AssetType>(*index);
    return {};
  } else if constexpr (std::is_same_v<T, AssetMetadata>) {
    auto tag = read_json_variant_tag(v);
    if (!tag) return tl::unexpected(std::move(tag.error()));
    auto index = match_json_variant_name(tag->name, kAssetTypeNames);
    if (!index) return tl::unexpected(std::move(index.error()));
    if (tag->data == nullptr)
      return tl::unexpected(json_invalid_type_text("unit variant", "newtype variant"));
    const std::string key(tag->name);
    JsonResult<void> r;
    switch (*index) {
      case 0: out = VideoMetadata{}; r = read_record(*tag->data, std::get<0>(out), depth + 1); break;
      case 1: out = ImageMetadata{}; r = read_record(*tag->data, std::get<1>(out), depth + 1); break;
      case 2: out = AudioMetadata{}; r = read_record(*tag->data, std::get<2>(out), depth + 1); break;
      default:
        out = CompositionMetadata{};
        r = read_record(*tag->data, std::get<3>(out), depth + 1);
        break;
    }
    if (!r) return tl::unexpected(std::move(r.error()).within(key));
    return {};
  } else if constexpr (std::is_same_v<T, ProjectItemRef>) {
    auto tag = read_json_variant_tag(v);
    if (!tag) return tl::unexpected(std::move(tag.error()));
    auto index = match_json_variant_name(tag->name, kItemNames);
    if (!index) return tl::unexpected(std::move(index.error()));
    if (tag->data == nullptr)
      return tl::unexpected(json_invalid_type_text("unit variant", "newtype variant"));
    const std::string key(tag->name);
    if (*index == 0) {
      auto id = read_json_u64(*tag->data);
      if (!id) return tl::unexpected(std::move(id.error()).within(key));
      out = ProjectItemRef::asset(*id);
    } else {
      auto id = read_json_u32(*tag->data);
      if (!id) return tl::unexpected(std::move(id.error()).within(key));
      out = ProjectItemRef::composition(*id);
    }
    return {};
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto r = read_field(v, inner, depth); !r) return r;
    out = std::move(inner);
    return {};
  } else {
    static_assert(Record<T>);
    return read_record(v, out, depth);
  }
}

// An asset member name: the id's decimal digits, nothing else.
JsonResult<std::uint64_t> read_asset_key(std::string_view key) {
  const JsonError bad = json_custom_error("invalid value: expected key to be a number in quotes");
  if (key.empty() || !(key.front() == '-' || (key.front() >= '0' && key.front() <= '9')))
    return tl::unexpected(bad);
  if (key.front() == '-') {
    return tl::unexpected(json_invalid_value_text(fmt::format("integer `{}`", key), "u64"));
  }
  // A leading zero is a whole number on its own: "007" stops after "0".
  if (key.size() > 1 && key.front() == '0') return tl::unexpected(bad);
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
  if (ec != std::errc() || end != key.data() + key.size()) return tl::unexpected(bad);
  return id;
}

}  // namespace

ProjectJsonWriteResult write_asset_registry_json(JsonWriter& writer,
                                                 const ProjectAssetManagerInner& registry) {
  Out out{writer, {}, {}};
  writer.begin_object();
  writer.key("assets");
  writer.begin_object();
  for (const ProjectAsset* asset : sorted_assets(registry)) {
    const std::string key = std::to_string(asset->id);
    writer.key(key);
    out.where = ".assets." + key;
    write_record(out, *asset);
  }
  writer.end_object();
  writer.key("next_id");
  writer.number_u64(registry.next_id);
  writer.end_object();
  return finish(out);
}

ProjectJsonWriteResult write_project_directory_json(JsonWriter& writer,
                                                    const ProjectDirectory& directory) {
  Out out{writer, {}, {}};
  write_record(out, directory);
  return finish(out);
}

ProjectJsonWriteResult write_item_assignment_json(JsonWriter& writer,
                                                  const ProjectItemDirectoryAssignment& assignment) {
  Out out{writer, {}, {}};
  write_record(out, assignment);
  return finish(out);
}

Json asset_registry_value(const ProjectAssetManagerInner& registry) {
  Json assets = Json::object();
  for (const auto& [id, asset] : registry.assets) assets[std::to_string(id)] = to_value(asset);
  Json out = Json::object();
  out["assets"] = std::move(assets);
  out["next_id"] = registry.next_id;
  return out;
}

Json project_directory_value(const ProjectDirectory& directory) {
  return to_value(directory);
}

Json item_assignment_value(const ProjectItemDirectoryAssignment& assignment) {
  return to_value(assignment);
}

JsonResult<ProjectAssetManagerInner> read_asset_registry_json(const Json& value) {
  ProjectAssetManagerInner out;
  static const JsonFieldSpec specs[] = {{"assets", true, {}}, {"next_id", true, {}}};
  auto r = read_json_record(
      value, "ProjectAssetManagerInner", specs,
      [&](std::size_t index, const Json& v) -> JsonResult<void> {
        if (index == 1) return assign(read_json_u64(v), out.next_id);
        if (!v.is_object()) return tl::unexpected(json_invalid_type(v, "a map"));
        out.assets.reserve(v.size());
        for (auto it = v.begin(); it != v.end(); ++it) {
          auto id = read_asset_key(it.key());
          if (!id) return tl::unexpected(std::move(id.error()).within(it.key()));
          ProjectAsset asset;
          if (auto read = read_record(it.value(), asset, 2); !read)
            return tl::unexpected(std::move(read.error()).within(it.key()));
          // A record filed under another id than its own would be found
          // under one id and saved, renamed, removed under the other.
          if (asset.id != *id) {
            return tl::unexpected(
                json_custom_error(fmt::format("asset member `{}` holds asset id {}", *id, asset.id))
                    .within(it.key()));
          }
          // A later member with the same id replaces the earlier one.
          out.assets.insert_or_assign(*id, std::move(asset));
        }
        return {};
      });
  if (!r) return tl::unexpected(std::move(r.error()));
  // The counter always lies above every stored id, whatever the document
  // said, so an import never lands on an existing asset.
  for (const auto& [id, asset] : out.assets) {
    if (id >= out.next_id) out.next_id = id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
  }
  return out;
}

JsonResult<ProjectDirectory> read_project_directory_json(const Json& value) {
  ProjectDirectory out;
  if (auto r = read_record(value, out, 0); !r) return tl::unexpected(std::move(r.error()));
  return out;
}

JsonResult<ProjectItemDirectoryAssignment> read_item_assignment_json(const Json& value) {
  ProjectItemDirectoryAssignment out;
  if (auto r = read_record(value, out, 0); !r) return tl::unexpected(std::move(r.error()));
  return out;
}

bool operator==(const ProjectAssetManagerInner& a, const ProjectAssetManagerInner& b) {
  if (a.next_id != b.next_id || a.assets.size() != b.assets.size()) return false;
  for (const auto& [id, x] : a.assets) {
    const auto it = b.assets.find(id);
    if (it == b.assets.end()) return false;
    const ProjectAsset& y = it->second;
    bool equal = true;
    Fields<ProjectAsset>::visit(x, [&](std::string_view key, const auto& field, Presence) {
      Fields<ProjectAsset>::visit(y, [&](std::string_view other_key, const auto& other, Presence) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>,
                                     std::decay_t<decltype(other)>>) {
          if (key == other_key && !(field == other)) equal = false;
        }
      });
    });
    if (!equal) return false;
  }
  return true;
}

}  // namespace quorble::core
