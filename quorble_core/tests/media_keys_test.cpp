#include "core/media/fingerprint.h"
#include "core/media/media_keys.h"
#include "core/project/media_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/base/hash.h"

namespace quorble::core {
namespace {

class FingerprintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("quorble_fingerprint_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  static std::string le64(std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  }

  std::filesystem::path dir_;
};

TEST_F(FingerprintTest, HashesTheSizeThenTheHeadAndTailSamples) {
  std::string bytes(65537, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  struct Case {
    std::size_t size;
    std::string sample;
  };
  const Case cases[] = {
      {0, le64(0)},
      {5, le64(5) + bytes.substr(0, 5)},
      {65536, le64(65536) + bytes.substr(0, 65536)},
      // Head and tail overlap by 65,535 bytes.
      {65537, le64(65537) + bytes.substr(0, 65536) + bytes.substr(1, 65536)},
  };
  for (const Case& c : cases) {
    const auto path = write("f" + std::to_string(c.size), bytes.substr(0, c.size));
    const auto fp = MediaSourceFingerprint::read(path);
    ASSERT_TRUE(fp) << c.size;
    EXPECT_EQ(fp->size_bytes, c.size);
    EXPECT_EQ(fp->sampled_content_hash, xxh3_64(c.sample)) << c.size;
    EXPECT_GT(fp->modified_unix_nanos, 0u);
  }
}

TEST_F(FingerprintTest, MiddlesAreNotSampled) {
  std::string a(300000, 'a');
  std::string b = a;
  b[150000] = 'b';
  const auto fa = MediaSourceFingerprint::read(write("a", a));
  const auto fb = MediaSourceFingerprint::read(write("b", b));
  ASSERT_TRUE(fa && fb);
  EXPECT_EQ(fa->sampled_content_hash, fb->sampled_content_hash);
  EXPECT_TRUE(fa->same_content(*fb));
}

TEST_F(FingerprintTest, RefusesWhatIsNotARegularFileAndFollowsLinks) {
  const auto folder = MediaSourceFingerprint::read(dir_);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, "media source is not a regular file");

  const auto fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto from_pipe = MediaSourceFingerprint::read(fifo);
  ASSERT_FALSE(from_pipe);
  EXPECT_EQ(from_pipe.error().message, "media source is not a regular file");

  EXPECT_EQ(MediaSourceFingerprint::read(dir_ / "absent").error().os_error, ENOENT);

  const auto target = write("target", "content");
  std::filesystem::create_symlink(target, dir_ / "link");
  EXPECT_EQ(MediaSourceFingerprint::read(dir_ / "link").value(),
            MediaSourceFingerprint::read(target).value());
}

TEST_F(FingerprintTest, TimesBefore1970CountAsZero) {
  const auto path = write("old", "x");
  const timespec times[2] = {{-1000, 0}, {-1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(MediaSourceFingerprint::read(path)->modified_unix_nanos, 0u);
}

TEST(MediaSourceFingerprint, IdentityHashIsSipHashOfTheThreeFieldsLittleEndian) {
  MediaSourceFingerprint fp;
  fp.size_bytes = 0x0102030405060708ull;
  fp.modified_unix_nanos = (static_cast<u128>(0x1112131415161718ull) << 64) | 0x2122232425262728ull;
  fp.sampled_content_hash = 0x3132333435363738ull;
  std::byte message[32];
  auto put = [&](std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) message[at + i] = static_cast<std::byte>(v >> (8 * i));
  };
  put(0, fp.size_bytes);
  put(8, 0x2122232425262728ull);
  put(16, 0x1112131415161718ull);
  put(24, fp.sampled_content_hash);
  EXPECT_EQ(fp.identity_hash(), siphash13(message));
  MediaSourceFingerprint touched = fp;
  touched.modified_unix_nanos += 1;
  EXPECT_NE(touched.identity_hash(), fp.identity_hash());
  EXPECT_TRUE(touched.same_content(fp));
}

TEST(MediaTextureKey, TextFormRoundTripsAndTheParserIsStrict) {
  const MediaTextureKey key{7, 2, 5, 120, 4004000};
  EXPECT_EQ(key.cache_key(), "video:v2:7:2:5:120:4004000");
  const MediaTextureKey negative{1, 1, 0, 0, -33};
  EXPECT_TRUE(negative.cache_key().ends_with(":-33"));
  for (const MediaTextureKey& k :
       {key, negative, MediaTextureKey{~0ull, ~0ull, ~0ull, ~0ull, std::numeric_limits<std::int64_t>::min()}})
    EXPECT_EQ(MediaTextureKey::parse_cache_key(k.cache_key()), k);

  struct Case {
    const char* text;
    std::optional<MediaTextureKey> want;
  };
  const Case cases[] = {
      {"video:v2:1:2:3:4:5", MediaTextureKey{1, 2, 3, 4, 5}},
      {"video:v2:1:2:3:4:-5", MediaTextureKey{1, 2, 3, 4, -5}},
      {"video:v2:01:2:3:4:5", MediaTextureKey{1, 2, 3, 4, 5}},
      {"video:v2:+1:2:3:4:+5", MediaTextureKey{1, 2, 3, 4, 5}},
      {"video:v2:1:2:3:4:5:", std::nullopt},
      {"video:v2:1:2:3:4", std::nullopt},
      {"video:v1:1:2:3:4:5", std::nullopt},
      {"Video:v2:1:2:3:4:5", std::nullopt},
      {"video:v2:-1:2:3:4:5", std::nullopt},
      {"video:v2: 1:2:3:4:5", std::nullopt},
      {"video:v2:1:2:3:4:5 ", std::nullopt},
      {"video:v2::2:3:4:5", std::nullopt},
      {"video:v2:18446744073709551616:2:3:4:5", std::nullopt},
      {"video:v2:1:2:3:4:9223372036854775808", std::nullopt},
      {"image:v2:1:2:3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MediaTextureKey::parse_cache_key(c.text), c.want) << c.text;
}

TEST(MediaSampleKey, HashesIndexThenTimestampWithoutTag) {
  Hasher direct;
  direct.write_u64(12);
  direct.write_i64(-400);
  Hasher via;
  MediaSampleKey{12, -400}.hash_into(via);
  EXPECT_EQ(via.finish(), direct.finish());
}

TEST(MapMediaSourceTime, Table) {
  const std::vector<double> none;
  const std::vector<double> list{0.0, 0.04, 0.1};
  const std::vector<double> late{0.02, 0.06};
  struct Case {
    const std::vector<double>* ts;
    double time, layer_start, offset, speed, duration, rate;
    bool loop;
    std::uint64_t index;
    double media_time, sample_time;
    std::int64_t micros;
  };
  const Case cases[] = {
      {&none, 1.0, 0, 0, 1, 10, 30, false, 30, 1.0, 1.0, 1'000'000},
      {&none, 0.0166, 0, 0, 1, 10, 30, false, 0, 0.0166, 0.0, 0},
      // raw = 1.5 + (1.0 - 0.5) * 2 = 2.5
      {&none, 1.0, 0.5, 1.5, 2, 10, 30, false, 75, 2.5, 2.5, 2'500'000},
      {&none, 23.5, 0, 0, 1, 10, 10, true, 35, 3.5, 3.5, 3'500'000},
      {&none, -0.5, 0, 0, 1, 10, 10, true, 95, 9.5, 9.5, 9'500'000},
      {&none, 23.5, 0, 0, 1, 10, 10, false, 100, 10.0, 10.0, 10'000'000},
      {&none, -0.5, 0, 0, 1, 10, 10, false, 0, 0.0, 0.0, 0},
      {&none, 7.0, 0, 0, 1, 0, 30, true, 0, 0.0, 0.0, 0},
      {&list, 0.07, 0, 0, 1, 10, 30, false, 1, 0.07, 0.04, 40'000},
      {&list, 0.1, 0, 0, 1, 10, 30, false, 2, 0.1, 0.1, 100'000},
      {&list, 5.0, 0, 0, 1, 10, 30, false, 2, 5.0, 0.1, 100'000},
      {&late, 0.0, 0, 0, 1, 10, 30, false, 0, 0.0, 0.02, 20'000},
  };
  for (const Case& c : cases) {
    const auto m = map_media_source_time(
        {*c.ts, c.time, c.layer_start, c.offset, c.speed, c.duration, c.rate, c.loop});
    ASSERT_TRUE(m) << c.time;
    EXPECT_EQ(m->sample.sample_index, c.index) << c.time;
    EXPECT_DOUBLE_EQ(m->media_time, c.media_time) << c.time;
    EXPECT_DOUBLE_EQ(m->sample_time, c.sample_time) << c.time;
    EXPECT_EQ(m->sample.timestamp_micros, c.micros) << c.time;
  }
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(map_media_source_time({none, 1.0, 0, 0, 1, 10, 0, false}));
  EXPECT_FALSE(map_media_source_time({none, 1.0, 0, 0, 1, 10, nan, false}));
  EXPECT_FALSE(map_media_source_time({none, inf, 0, 0, 1, 10, 30, false}));
}

}  // namespace
}  // namespace quorble::core
