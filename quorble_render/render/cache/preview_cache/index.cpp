#include "render/cache/preview_cache/index.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/hash.h"
#include "core/base/json_duplicates.h"
#include "core/base/json_write.h"
#include "render/cache/preview_cache/encoding.h"
#include "render/cache/preview_cache/le.h"

namespace quorble::render::preview_cache {

namespace fs = std::filesystem;

namespace {
constexpr char kMagic[8] = {'P', 'K', 'P', 'C', 'A', 'C', 'H', 'E'};

std::uint64_t xxh3(std::span<const std::uint8_t> b) {
  return core::xxh3_64(std::as_bytes(b));
}
}  // namespace

std::uint64_t unix_now_secs() {
  const auto d = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

std::string disk_frame_file_name(std::uint32_t frame_idx, std::uint64_t world_hash) {
  return fmt::format("f{:08x}_h{:016x}.pkpc", frame_idx, world_hash);
}

namespace {
template <class T>
std::optional<T> parse_hex(std::string_view s) {
  if (s.empty()) return std::nullopt;
  T v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    if (v > (std::numeric_limits<T>::max() >> 4)) return std::nullopt;
    v = static_cast<T>((v << 4) | static_cast<T>(d));
  }
  return v;
}
}  // namespace

std::optional<std::pair<std::uint32_t, std::uint64_t>> parse_disk_frame_file_name(std::string_view name) {
  constexpr std::string_view ext = ".pkpc";
  if (name.size() < ext.size() || name.substr(name.size() - ext.size()) != ext) return std::nullopt;
  std::string_view stem = name.substr(0, name.size() - ext.size());
  const auto us = stem.find('_');
  if (us == std::string_view::npos) return std::nullopt;
  std::string_view first = stem.substr(0, us);
  std::string_view rest = stem.substr(us + 1);
  std::string_view second = rest.substr(0, rest.find('_'));
  if (first.size() < 2 || first[0] != 'f' || second.size() < 2 || second[0] != 'h') return std::nullopt;
  auto f = parse_hex<std::uint32_t>(first.substr(1));
  auto h = parse_hex<std::uint64_t>(second.substr(1));
  if (!f || !h) return std::nullopt;
  return std::pair{*f, *h};
}

Bytes encode_disk_frame(std::span<const std::uint8_t> raw, std::uint32_t width, std::uint32_t height) {
  const Bytes payload = lz4_compress_prefixed(raw);
  Bytes out(44 + payload.size());
  std::memcpy(out.data(), kMagic, 8);
  put_le<std::uint32_t>(out.data() + 8, kDiskFrameVersion);
  put_le<std::uint32_t>(out.data() + 12, width);
  put_le<std::uint32_t>(out.data() + 16, height);
  put_le<std::uint64_t>(out.data() + 20, raw.size());
  put_le<std::uint64_t>(out.data() + 28, xxh3(raw));
  put_le<std::uint64_t>(out.data() + 36, xxh3(payload));
  std::memcpy(out.data() + 44, payload.data(), payload.size());
  return out;
}

std::optional<ParsedDiskFrame> parse_disk_frame(std::span<const std::uint8_t> file, std::uint32_t width,
                                                std::uint32_t height) {
  const std::size_t n = file.size();
  if (n < 12 || std::memcmp(file.data(), kMagic, 8) != 0) return std::nullopt;
  const std::uint32_t version = get_le<std::uint32_t>(file.data() + 8);
  std::size_t header = 0;
  if (version == 2 && n >= 36) header = 36;
  else if (version == 3 && n >= 44) header = 44;
  else return std::nullopt;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels >= (std::uint64_t{1} << 62)) return std::nullopt;
  const std::uint64_t raw_len = get_le<std::uint64_t>(file.data() + 20);
  if (raw_len != pixels * 4 || get_le<std::uint32_t>(file.data() + 16) != height ||
      get_le<std::uint32_t>(file.data() + 12) != width) {
    return std::nullopt;
  }
  auto payload = file.subspan(header);
  if (payload.size() < 4) return std::nullopt;
  if (std::uint64_t{get_le<std::uint32_t>(payload.data())} != raw_len) return std::nullopt;
  if (version == 3 && xxh3(payload) != get_le<std::uint64_t>(file.data() + 36)) return std::nullopt;
  return ParsedDiskFrame{payload, raw_len, get_le<std::uint64_t>(file.data() + 28), version};
}

std::optional<Bytes> read_disk_frame_pixels(const ParsedDiskFrame& parsed) {
  auto pixels = lz4_decompress_prefixed(parsed.payload);
  if (!pixels || pixels->size() != parsed.raw_len || xxh3(*pixels) != parsed.raw_hash) return std::nullopt;
  return pixels;
}

std::string write_disk_index_json(const DiskIndexFile& index) {
  core::JsonWriter w(core::JsonStyle::Compact);
  w.begin_object();
  w.member("version", index.version);
  w.key("entries");
  w.begin_array();
  for (const auto& e : index.entries) {
    w.begin_object();
    w.member("frame_idx", e.frame_idx);
    w.member("world_hash", e.world_hash);
    w.member("size_bytes", e.size_bytes);
    w.member("last_accessed_unix_secs", e.last_accessed_unix_secs);
    w.member("scope_hash", e.scope_hash);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

namespace {

using Json = nlohmann::json;

template <class T>
bool read_uint(const Json& j, T& out) {
  if (!j.is_number_unsigned()) return false;
  const auto v = j.get<std::uint64_t>();
  if (v > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(v);
  return true;
}

bool read_entry(const Json& j, DiskIndexFileEntry& e) {
  if (j.is_array()) {
    if (j.size() != 4 && j.size() != 5) return false;
    if (!read_uint(j[0], e.frame_idx) || !read_uint(j[1], e.world_hash) || !read_uint(j[2], e.size_bytes) ||
        !read_uint(j[3], e.last_accessed_unix_secs)) {
      return false;
    }
    return j.size() == 4 || read_uint(j[4], e.scope_hash);
  }
  if (!j.is_object()) return false;
  for (const char* k : {"frame_idx", "world_hash", "size_bytes", "last_accessed_unix_secs"}) {
    if (!j.contains(k)) return false;
  }
  if (!read_uint(j["frame_idx"], e.frame_idx) || !read_uint(j["world_hash"], e.world_hash) ||
      !read_uint(j["size_bytes"], e.size_bytes) ||
      !read_uint(j["last_accessed_unix_secs"], e.last_accessed_unix_secs)) {
    return false;
  }
  e.scope_hash = 0;
  return !j.contains("scope_hash") || read_uint(j["scope_hash"], e.scope_hash);
}

}  // namespace

std::optional<DiskIndexFile> read_disk_index_json(std::string_view text) {
  // nlohmann's tree would silently keep the last of a repeated key.
  if (core::find_duplicate_json_key(text)) return std::nullopt;
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) return std::nullopt;
  const Json* version = nullptr;
  const Json* entries = nullptr;
  if (root.is_object()) {
    if (!root.contains("version") || !root.contains("entries")) return std::nullopt;
    version = &root["version"];
    entries = &root["entries"];
  } else if (root.is_array() && root.size() == 2) {
    version = &root[0];
    entries = &root[1];
  } else {
    return std::nullopt;
  }
  DiskIndexFile out;
  if (!read_uint(*version, out.version) || !entries->is_array()) return std::nullopt;
  for (const auto& j : *entries) {
    DiskIndexFileEntry e;
    if (!read_entry(j, e)) return std::nullopt;
    out.entries.push_back(e);
  }
  if (out.version != kDiskIndexVersion) return std::nullopt;
  return out;
}

DiskIndex load_disk_index(const fs::path& root) {
  DiskIndex index;
  if (auto text = read_file_nofollow(root / kIndexFileName)) {
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (auto file = read_disk_index_json(view)) {
      for (const auto& e : file->entries) {
        if (!regular_file_size(root / disk_frame_file_name(e.frame_idx, e.world_hash))) continue;
        index[e.frame_idx][e.world_hash] = {e.size_bytes, e.last_accessed_unix_secs, e.scope_hash};
      }
      return index;
    }
  }
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    auto parsed = parse_disk_frame_file_name(name);
    if (!parsed) continue;
    struct stat st {};
    DiskEntryMeta meta;
    meta.last_accessed_unix_secs = unix_now_secs();
    if (::lstat(it->path().c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) continue;
      meta.size_bytes = static_cast<std::uint64_t>(st.st_size);
      if (st.st_mtime >= 0) meta.last_accessed_unix_secs = static_cast<std::uint64_t>(st.st_mtime);
    }
    index[parsed->first][parsed->second] = meta;
  }
  return index;
}

bool create_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir && !create_private_dirs(dir.parent_path())) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(dir, ec);
}

std::optional<fs::path> default_disk_root() {
  const fs::path tail = fs::path("quorble") / "preview_cache" / "v2";
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / tail;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  if (home && home[0] == '/') return fs::path(home) / ".cache" / tail;
  // No home folder: a fresh private folder, never a shared well-known name
  // another user could have planted.
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string templ = (tmp / "quorble-preview-XXXXXX").string();
  if (!::mkdtemp(templ.data())) return std::nullopt;
  struct stat st {};
  if (::lstat(templ.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return fs::path(templ) / tail;
}

std::optional<Bytes> read_file_nofollow(const fs::path& path, bool* missing) {
  if (missing) *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  Bytes out(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

bool write_file_nofollow(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

std::optional<std::uint64_t> regular_file_size(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace quorble::render::preview_cache
