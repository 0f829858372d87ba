// Byte layouts of the preview cache: scope fingerprints, RAM encodings, disk
// frame files, the disk index and its folder scan.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/base/hash.h"
#include "render/cache/preview_cache/encoding.h"
#include "render/cache/preview_cache/index.h"
#include "render/cache/preview_cache/key.h"
#include "render/cache/preview_cache/le.h"
#include "render/cache/preview_cache/memory_pressure.h"

namespace quorble::render::preview_cache {
namespace {

namespace fs = std::filesystem;

Bytes gradient(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 200) {
  Bytes px(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = static_cast<std::uint8_t>(x + y);
      p[3] = alpha;
    }
  }
  return px;
}

fs::path temp_folder() {
  std::string templ = (fs::temp_directory_path() / "pc-test-XXXXXX").string();
  EXPECT_NE(::mkdtemp(templ.data()), nullptr);
  return templ;
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(PreviewScopeKey, FingerprintsAreStableDistinctAndOdd) {
  const std::string tag = "quorble-preview-render-cache-v26-effect-displacement-and-subframe";
  ASSERT_EQ(tag.size(), 65u);
  auto unsaved = PreviewCacheScopeKey::from_project_path(std::nullopt, std::nullopt, tag);
  core::SipHasher13 h;
  h.write_bytes("<unsaved-project>", 17);
  h.write_u8(0xFF);
  EXPECT_EQ(unsaved.project_path_hash, h.finish());

  auto none = PreviewCacheScopeKey::from_project_path("/p/a.qrb", std::nullopt, tag);
  auto zero = PreviewCacheScopeKey::from_project_path("/p/a.qrb", 0u, tag);
  auto one = PreviewCacheScopeKey::from_project_path("/p/a.qrb", 1u, tag);
  auto two = PreviewCacheScopeKey::from_project_path("/p/a.qrb", 2u, tag);
  const std::set<std::uint64_t> prints{fingerprint(none), fingerprint(zero), fingerprint(one), fingerprint(two)};
  EXPECT_EQ(prints.size(), 4u);
  for (auto p : prints) EXPECT_EQ(p & 1u, 1u);

  // The exact byte stream: prefix, path hash, presence word, id, tag.
  core::SipHasher13 f;
  f.write_bytes("quorble-preview-project-scope-v3", 32);
  f.write_u8(0xFF);
  f.write_u64(one.project_path_hash);
  f.write_u64(1);
  f.write_u32(1);
  f.write_bytes(tag.data(), tag.size());
  f.write_u8(0xFF);
  EXPECT_EQ(fingerprint(one), f.finish() | 1u);
}

TEST(PreviewRamEncoding, Bc1SizesAndPadding) {
  struct Case {
    std::uint32_t w, h, pw, ph;
    gpu::TextureFormat format;
  };
  for (const Case c : {Case{1920, 1080, 1920, 1080, gpu::TextureFormat::Rgba8Unorm},
                       Case{1, 1, 4, 4, gpu::TextureFormat::Rgba8Unorm},
                       Case{1001, 1001, 1004, 1004, gpu::TextureFormat::Bgra8Unorm}}) {
    SCOPED_TRACE(c.w);
    L2Entry e = encode_bc1(7, gradient(c.w, c.h), 11, 13, c.w, c.h, c.format);
    EXPECT_EQ(e.encoding, RamEncoding::Bc1);
    EXPECT_EQ(get_le<std::uint16_t>(e.data.data()), c.pw);
    EXPECT_EQ(get_le<std::uint16_t>(e.data.data() + 2), c.ph);
    EXPECT_EQ(e.data.size(), 4 + std::size_t{c.pw / 4} * (c.ph / 4) * 8);
    EXPECT_EQ(e.byte_size, e.data.size());
    EXPECT_EQ(e.width, c.w);
    auto decoded = decompress_entry(e);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), std::size_t{c.w} * c.h * 4);
  }
}

TEST(PreviewRamEncoding, Bc1SwapsBgraAndRoundTripsFlatColour) {
  // A flat colour is exact in BC1 when it is representable in RGB565.
  Bytes bgra(5 * 3 * 4);
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = 0;      // blue
    bgra[i + 1] = 0;  // green
    bgra[i + 2] = 255;  // red
    bgra[i + 3] = 10;
  }
  L2Entry e = encode_bc1(0, bgra, 1, 2, 5, 3, gpu::TextureFormat::Bgra8Unorm);
  auto rgba = decompress_entry(e);
  ASSERT_TRUE(rgba);
  ASSERT_EQ(rgba->size(), 5u * 3 * 4);
  for (std::size_t i = 0; i < rgba->size(); i += 4) {
    EXPECT_EQ((*rgba)[i], 255);
    EXPECT_EQ((*rgba)[i + 2], 0);
    EXPECT_EQ((*rgba)[i + 3], 255);  // padded sources get opaque alpha
  }
}

TEST(PreviewRamEncoding, Lz4RoundTripAndDamage) {
  const Bytes px = gradient(64, 32);
  L2Entry e = encode_lz4(3, px, 1, 2, 64, 32, gpu::TextureFormat::Rgba8Unorm);
  EXPECT_EQ(get_le<std::uint32_t>(e.data.data()), px.size());
  EXPECT_EQ(decompress_entry(e), px);
  L2Entry cut = e;
  cut.data.resize(cut.data.size() / 2);
  EXPECT_FALSE(decompress_entry(cut));
  L2Entry short_bc1;
  short_bc1.encoding = RamEncoding::Bc1;
  short_bc1.data = {4, 0};
  EXPECT_FALSE(decompress_entry(short_bc1));
}

TEST(PreviewDiskFrame, FileNames) {
  EXPECT_EQ(disk_frame_file_name(26, 31), "f0000001a_h000000000000001f.pkpc");
  EXPECT_EQ(disk_frame_file_name(0xFFFFFFFFu, 0), "fffffffff_h0000000000000000.pkpc");
  EXPECT_EQ(parse_disk_frame_file_name("f0000000a_h00000000000000ff.pkpc"), std::pair(10u, std::uint64_t{255}));
  for (const char* bad : {"f0000000a.pkpc", "g0000000a_h1.pkpc", "f0000000a_hxyz.pkpc", "f1_h1.png"}) {
    EXPECT_FALSE(parse_disk_frame_file_name(bad)) << bad;
  }
}

TEST(PreviewDiskFrame, EncodeParseRoundTrip) {
  const Bytes px = gradient(1, 1);
  const Bytes file = encode_disk_frame(px, 1, 1);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(file.data()), 8), "PKPCACHE");
  EXPECT_EQ(get_le<std::uint32_t>(file.data() + 8), 3u);
  EXPECT_EQ(get_le<std::uint64_t>(file.data() + 20), 4u);
  EXPECT_EQ(get_le<std::uint32_t>(file.data() + 44), 4u);  // payload size prefix
  auto parsed = parse_disk_frame(file, 1, 1);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->version, 3u);
  EXPECT_EQ(parsed->raw_len, 4u);
  EXPECT_EQ(parsed->raw_hash, core::xxh3_64(std::as_bytes(std::span(px))));
  EXPECT_EQ(read_disk_frame_pixels(*parsed), px);
  EXPECT_FALSE(parse_disk_frame(file, 1, 2));
}

TEST(PreviewDiskFrame, RejectsDamagedFiles) {
  const Bytes px = gradient(8, 8);
  const Bytes good = encode_disk_frame(px, 8, 8);
  auto rejected = [](Bytes b) { return !parse_disk_frame(b, 8, 8).has_value(); };
  EXPECT_TRUE(rejected({}));
  EXPECT_TRUE(rejected(Bytes(good.begin(), good.begin() + 11)));
  EXPECT_TRUE(rejected(Bytes(good.begin(), good.begin() + 43)));
  for (std::uint32_t v : {1u, 4u}) {
    Bytes b = good;
    put_le<std::uint32_t>(b.data() + 8, v);
    EXPECT_TRUE(rejected(b)) << v;
  }
  // One payload byte changed: version 3 catches it by the payload hash.
  Bytes flipped = good;
  flipped.back() ^= 0x40;
  EXPECT_TRUE(rejected(flipped));

  // Version 2: header without payload hash; the same damage passes the parse
  // and is caught by the pixel read.
  Bytes v2(good.begin(), good.begin() + 36);
  put_le<std::uint32_t>(v2.data() + 8, 2);
  EXPECT_TRUE(rejected(v2));  // nothing after the header
  v2.insert(v2.end(), good.begin() + 44, good.end());
  auto ok2 = parse_disk_frame(v2, 8, 8);
  ASSERT_TRUE(ok2);
  EXPECT_EQ(read_disk_frame_pixels(*ok2), px);
  Bytes v2bad = v2;
  v2bad[36 + 6] ^= 0x55;
  auto parsed_bad = parse_disk_frame(v2bad, 8, 8);
  ASSERT_TRUE(parsed_bad);
  EXPECT_FALSE(read_disk_frame_pixels(*parsed_bad));
}

TEST(PreviewDiskIndex, WriteReadRoundTripKeepsFullU64) {
  DiskIndexFile f;
  f.entries.push_back({1, 0xFFFFFFFFFFFFFFF1ull, 100, 1700000000, (1ull << 60) + 3});
  f.entries.push_back({2, 5, 200, 0, 0});
  const std::string text = write_disk_index_json(f);
  EXPECT_EQ(text.substr(0, 51), R"({"version":2,"entries":[{"frame_idx":1,"world_hash")");
  EXPECT_EQ(text.find(' '), std::string::npos);
  auto back = read_disk_index_json(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entries, f.entries);
  EXPECT_EQ(write_disk_index_json(DiskIndexFile{}), R"({"version":2,"entries":[]})");
}

TEST(PreviewDiskIndex, AcceptanceRules) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {R"( {"entries":[],"version":2} )", true},
      {R"([2,[[1,2,3,4],[5,6,7,8,9]]])", true},
      {R"({"version":2,"x":1,"entries":[{"frame_idx":1,"world_hash":2,"size_bytes":3,"last_accessed_unix_secs":4,"y":0}]})", true},
      {R"({"version":1,"entries":[]})", false},
      {R"({"version":3,"entries":[]})", false},
      {R"({"version":2,"entries":[],})", false},
      {R"({"version":2,"entries":[1,]})", false},
      {R"({"version":2,"entries":[]} x)", false},
      {R"({"version":2,"version":2,"entries":[]})", false},
      {R"({"version":2,"entries":[{"frame_idx":1,"world_hash":2,"size_bytes":3,"last_accessed_unix_secs":4,"scope_hash":-1}]})", false},
      {R"({"version":2,"entries":[{"frame_idx":4294967296,"world_hash":2,"size_bytes":3,"last_accessed_unix_secs":4}]})", false},
      {R"({"version":2,"entries":[{"frame_idx":1.5,"world_hash":2,"size_bytes":3,"last_accessed_unix_secs":4}]})", false},
      {R"({"version":2,"entries":[{"frame_idx":1,"size_bytes":3,"last_accessed_unix_secs":4}]})", false},
      {R"({"version":2})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_disk_index_json(c.text).has_value(), c.accepted) << c.text;
  auto no_scope = read_disk_index_json(
      R"({"version":2,"entries":[{"frame_idx":1,"world_hash":2,"size_bytes":3,"last_accessed_unix_secs":4}]})");
  ASSERT_TRUE(no_scope);
  EXPECT_EQ(no_scope->entries[0].scope_hash, 0u);
}

TEST(PreviewDiskIndex, LoadKeepsExistingFilesAndRescansARejectedIndex) {
  const fs::path root = temp_folder();
  write_file(root / disk_frame_file_name(10, 255), "abcd");
  write_file(root / disk_frame_file_name(11, 1), "abcdefgh");
  write_file(root / "f0000000a.pkpc", "x");
  write_file(root / "g0000000a_h1.pkpc", "x");
  write_file(root / "f0000000a_hxyz.pkpc", "x");
  // An accepted index: its vanished file is dropped, its unlisted file is not added.
  write_file(root / kIndexFileName,
             R"({"version":2,"entries":[{"frame_idx":10,"world_hash":255,"size_bytes":4,"last_accessed_unix_secs":9,"scope_hash":7},)"
             R"({"frame_idx":12,"world_hash":3,"size_bytes":99,"last_accessed_unix_secs":9,"scope_hash":7}]})");
  DiskIndex idx = load_disk_index(root);
  ASSERT_EQ(idx.size(), 1u);
  EXPECT_EQ(idx[10][255].scope_hash, 7u);

  // A rejected index: the folder is scanned, every file at scope 0.
  write_file(root / kIndexFileName, R"({"version":3,"entries":[]})");
  idx = load_disk_index(root);
  ASSERT_EQ(idx.size(), 2u);
  EXPECT_EQ(idx[10][255].size_bytes, 4u);
  EXPECT_EQ(idx[11][1].size_bytes, 8u);
  EXPECT_EQ(idx[10][255].scope_hash, 0u);
  fs::remove_all(root);
}

TEST(PreviewDiskFiles, NeverWrittenOrReadThroughASymbolicLink) {
  const fs::path root = temp_folder();
  const fs::path victim = root / "victim";
  write_file(victim, "keep");
  const fs::path link = root / disk_frame_file_name(1, 1);
  fs::create_symlink(victim, link);
  const Bytes data{1, 2, 3};
  EXPECT_FALSE(write_file_nofollow(link, data));
  EXPECT_FALSE(read_file_nofollow(link));
  EXPECT_FALSE(regular_file_size(link));
  std::ifstream in(victim);
  std::string s;
  in >> s;
  EXPECT_EQ(s, "keep");
  fs::remove_all(root);
}

TEST(PreviewDiskRoot, FollowsXdgAndFallsBackToAPrivateFolder) {
  const char* old_xdg = std::getenv("XDG_CACHE_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
  EXPECT_EQ(default_disk_root(), fs::path("/x/cache/quorble/preview_cache/v2"));
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(default_disk_root(), fs::path("/home/u/.cache/quorble/preview_cache/v2"));
  if (old_xdg) ::setenv("XDG_CACHE_HOME", saved_xdg.c_str(), 1);
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(PreviewMemoryPressure, ParsesKernelFiguresAndRaisesThenLowers) {
  EXPECT_EQ(parse_psi_some_avg10("some avg10=12.50 avg60=1.00 avg300=0.00 total=5\nfull avg10=0.00\n"), 12.5);
  EXPECT_EQ(parse_mem_available_fraction("MemTotal: 1000 kB\nMemFree: 1 kB\nMemAvailable: 40 kB\n"), 0.04);
  EXPECT_FALSE(parse_psi_some_avg10(""));
  MemoryPressureMonitor m("/nonexistent", "/nonexistent");
  EXPECT_FALSE(m.warning_now());
  const auto t0 = MemoryPressureMonitor::Clock::time_point{};
  EXPECT_EQ(m.update(false, t0), std::nullopt);
  EXPECT_EQ(m.update(true, t0), 2);
  EXPECT_EQ(m.update(true, t0 + std::chrono::seconds(1)), std::nullopt);
  EXPECT_EQ(m.update(false, t0 + std::chrono::seconds(5)), std::nullopt);
  EXPECT_EQ(m.update(false, t0 + std::chrono::seconds(6)), 0);
  EXPECT_EQ(m.update(false, t0 + std::chrono::seconds(20)), std::nullopt);
}

}  // namespace
}  // namespace quorble::render::preview_cache
