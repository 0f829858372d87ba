#include "api/recovery/source_path_hash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "scratch_folder.h"

namespace quorble::api::recovery {
namespace {

namespace fs = std::filesystem;

bool is_lower_hex16(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Changes the working directory for one scope.
class InFolder {
 public:
  explicit InFolder(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(SourcePathHashTest, OneFileWrittenThreeWaysHashesAlike) {
  test::ScratchFolder dir;
  const fs::path file = dir / "projects" / "film.quorble";
  test::write_text(file, "x");
  fs::create_symlink(dir / "projects", dir / "link");
  const std::string absolute = source_path_hash(file);
  EXPECT_TRUE(is_lower_hex16(absolute)) << absolute;
  EXPECT_EQ(source_path_hash(dir / "link" / "film.quorble"), absolute);
  EXPECT_EQ(source_path_hash(dir / "projects" / "." / ".." / "projects" / "film.quorble"), absolute);
  InFolder in(dir.path());
  EXPECT_EQ(source_path_hash("projects/film.quorble"), absolute);
}

TEST(SourcePathHashTest, MissingPathsAreNotNormalised) {
  EXPECT_NE(source_path_hash("/nowhere/a.json"), source_path_hash("/nowhere/./a.json"));
  EXPECT_EQ(source_path_hash("/nowhere/a.json"), source_path_hash("/nowhere/a.json"));
}

TEST(SourcePathHashTest, RelativeMissingPathIsJoinedToTheWorkingDirectory) {
  test::ScratchFolder dir;
  InFolder in(dir.path());
  EXPECT_EQ(source_path_hash("missing.json"), source_path_hash(fs::current_path() / "missing.json"));
}

TEST(SourcePathHashTest, SmallHashesArePaddedWithZeros) {
  int found = 0;
  for (int i = 0; i < 400 && found < 3; ++i) {
    const std::string h = source_path_hash("/" + std::to_string(i) + "-nonexistent-quorble/file.json");
    ASSERT_TRUE(is_lower_hex16(h)) << h;
    if (h[0] == '0') ++found;
  }
  EXPECT_GT(found, 0);
}

TEST(SourcePathHashTest, KnownValue) {
  // FNV-1a 64 of "/a" (offset basis cbf29ce484222325, prime 100000001b3).
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : std::string("/nonexistent-quorble/a")) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char expected[17];
  std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(h));
  EXPECT_EQ(source_path_hash("/nonexistent-quorble/a"), expected);
}

}  // namespace
}  // namespace quorble::api::recovery
