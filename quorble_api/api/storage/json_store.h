#pragma once

// One per-user settings file holding one value of type T, in a versioned
// JSON envelope:
//   {
//     "schema_version": 1,
//     "value": <the value's JSON form>
//   }
// (two-space indentation, no newline after the closing brace). The file is
// always replaced atomically. Reading tells a corrupt file, a wrong envelope,
// another schema version and an older file without envelope apart, each by
// its own error code; a key given twice in any object of the file fails
// like a value that does not decode ("settings.schema", or
// "settings.legacy_parse" for a file without envelope); loading migrates a file from a legacy location and,
// for load_or_default, falls back to the default value.
//
// T's JSON form is given by a specialisation of JsonStoreCodec<T>:
//   static void write(core::JsonWriter&, const T&);
//   static core::JsonResult<T> read(const core::Json&);

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "core/base/function_ref.h"
#include "core/base/json_read.h"
#include "core/base/json_write.h"

namespace quorble::api::storage {

using diagnostics::AppError;

template <class T>
struct JsonStoreCodec;

enum class LoadOriginKind : std::uint8_t { Current, Legacy, Default };

struct LoadOrigin {
  LoadOriginKind kind = LoadOriginKind::Default;
  // The legacy file the value came from (Legacy only).
  std::filesystem::path legacy_path;

  static LoadOrigin current() { return {LoadOriginKind::Current, {}}; }
  static LoadOrigin legacy(std::filesystem::path p) { return {LoadOriginKind::Legacy, std::move(p)}; }
  static LoadOrigin fallback() { return {LoadOriginKind::Default, {}}; }
  friend bool operator==(const LoadOrigin&, const LoadOrigin&) = default;
};

template <class T>
struct LoadedValue {
  T value;
  // Why the value is not the file's content.
  std::optional<AppError> warning;
  LoadOrigin origin;
};

// ---- The type-independent steps ---------------------------------------------

namespace store_detail {

// Writes the envelope around the value that `write_value` writes, creating
// the folder first, and replaces the file atomically.
tl::expected<void, AppError> save_envelope(const std::filesystem::path& path, std::uint32_t schema_version,
                                           core::FunctionRef<void(core::JsonWriter&)> write_value);

// Reads one file and hands the value's JSON to `decode` (the envelope's
// "value" after its version was read, or the whole document of a legacy
// file); the version is compared once the value decoded. A text naming one
// key twice in any object does not decode.
tl::expected<void, AppError> read_envelope(const std::filesystem::path& path, std::uint32_t schema_version,
                                           core::FunctionRef<core::JsonResult<void>(const core::Json&)> decode);

// The file's status can be read (it exists, following links).
bool file_exists(const std::filesystem::path& path);

// The first legacy path that exists.
std::optional<std::filesystem::path> first_existing(const std::vector<std::filesystem::path>& paths);

// Moves a broken file aside to its quarantine name, never over another
// file: when the name is taken (a file quarantined earlier in the same
// second), "-1", "-2", ... is added to the time. "settings.quarantine" when
// that fails.
tl::expected<void, AppError> quarantine(const std::filesystem::path& path);

}  // namespace store_detail

// The highest suffix a quarantine name takes before moving aside fails.
inline constexpr unsigned kMaxQuarantineSuffix = 9;

// "<stem>.corrupt-<unix seconds>.json" beside the file (the extension
// replaced); with a suffix n > 0, "<stem>.corrupt-<unix seconds>-<n>.json".
std::filesystem::path quarantine_path(const std::filesystem::path& path, std::uint64_t unix_seconds,
                                      unsigned suffix = 0);

template <class T>
struct AtomicJsonStore {
  std::filesystem::path path;
  std::vector<std::filesystem::path> legacy_paths;
  std::uint32_t schema_version = 1;

  tl::expected<void, AppError> save(const T& value) const {
    return store_detail::save_envelope(path, schema_version,
                                       [&](core::JsonWriter& w) { JsonStoreCodec<T>::write(w, value); });
  }

  // Reads one file (the store's own or a legacy one) against a version.
  static tl::expected<T, AppError> read_path(std::uint32_t expected_version, const std::filesystem::path& file) {
    std::optional<T> value;
    auto read = store_detail::read_envelope(
        file, expected_version,
        [&](const core::Json& json) {
          auto decoded = JsonStoreCodec<T>::read(json);
          if (!decoded) return core::JsonResult<void>(tl::unexpected(std::move(decoded.error())));
          value.emplace(std::move(*decoded));
          return core::JsonResult<void>{};
        });
    if (!read) return tl::unexpected(std::move(read.error()));
    return std::move(*value);
  }

  // Nothing when neither the file nor a legacy file exists; a legacy file's
  // value is written to `path` before it is returned. Errors are passed on;
  // no file is ever renamed or reset.
  tl::expected<std::optional<LoadedValue<T>>, AppError> load() const {
    if (store_detail::file_exists(path)) {
      auto value = read_path(schema_version, path);
      if (!value) return tl::unexpected(std::move(value.error()));
      return LoadedValue<T>{std::move(*value), std::nullopt, LoadOrigin::current()};
    }
    const auto legacy = store_detail::first_existing(legacy_paths);
    if (!legacy) return std::optional<LoadedValue<T>>{};
    auto value = read_path(schema_version, *legacy);
    if (!value) return tl::unexpected(std::move(value.error()));
    if (auto saved = save(*value); !saved) return tl::unexpected(std::move(saved.error()));
    return LoadedValue<T>{std::move(*value), std::nullopt, LoadOrigin::legacy(*legacy)};
  }

  // Always a value: the file's, a migrated legacy file's, or T's default
  // with the reason as warning. A broken file is moved aside to its
  // quarantine name and the default written in its place; when it cannot be
  // moved aside, the default stays in memory only, so the user's one copy
  // is never overwritten.
  LoadedValue<T> load_or_default() const {
    std::optional<AppError> warning;
    if (store_detail::file_exists(path)) {
      auto value = read_path(schema_version, path);
      if (value) return {std::move(*value), std::nullopt, LoadOrigin::current()};
      warning = std::move(value.error());
    } else {
      const auto legacy = store_detail::first_existing(legacy_paths);
      if (!legacy) return {T{}, std::nullopt, LoadOrigin::fallback()};
      auto value = read_path(schema_version, *legacy);
      if (value) {
        auto saved = save(*value);
        if (saved) return {std::move(*value), std::nullopt, LoadOrigin::legacy(*legacy)};
        warning = std::move(saved.error());
      } else {
        warning = std::move(value.error());
      }
    }
    bool may_write_default = true;
    if (store_detail::file_exists(path)) may_write_default = store_detail::quarantine(path).has_value();
    T fallback{};
    if (may_write_default) (void)save(fallback);
    return {std::move(fallback), std::move(warning), LoadOrigin::fallback()};
  }
};

}  // namespace quorble::api::storage
