#include "core/base/leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

#include "font_fixture.h"

namespace quorble::core {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
long dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

void base_leftovers_put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Leftovers, WriterIsReadOnlyFromNamesOfTheTargetAndMarker) {
  const struct {
    const char* name;
    const char* target;
    const char* marker;
    std::optional<long> writer;
  } cases[] = {
      {"scene.json.quorble-tmp-812-0", "scene.json", ".quorble-tmp-", 812},
      {"scene.json.quorble-rollback-9-31", "scene.json", ".quorble-rollback-", 9},
      {"film.quorble.backup-77-2", "film.quorble", ".backup-", 77},
      {"film.quorble.tmp-77-0", "", ".tmp-", 77},
      {"other.json.quorble-tmp-812-0", "scene.json", ".quorble-tmp-", std::nullopt},
      {"scene.json.quorble-tmp-812", "scene.json", ".quorble-tmp-", std::nullopt},
      {"scene.json.quorble-tmp-812-", "scene.json", ".quorble-tmp-", std::nullopt},
      {"scene.json.quorble-tmp-81a-0", "scene.json", ".quorble-tmp-", std::nullopt},
      {"scene.json.quorble-tmp-0-0", "scene.json", ".quorble-tmp-", std::nullopt},
      {"scene.json.quorble-tmp--5-0", "scene.json", ".quorble-tmp-", std::nullopt},
      {".quorble-tmp-812-0", "", ".quorble-tmp-", std::nullopt},
      {"scene.json.quorble-tmp-812-0", "", ".backup-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(leftover_writer(c.name, c.target, c.marker), c.writer) << c.name;
}

TEST(Leftovers, OnlyFilesOfGoneWritersAreRemovedAndLinksAreNotFollowed) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "project";
  fs::create_directories(folder);
  const std::string dead = std::to_string(dead_pid());
  const std::string alive = std::to_string(::getpid());
  base_leftovers_put(dir.path() / "outside.json", "keep me");
  base_leftovers_put(folder / "scene.json", "current");
  base_leftovers_put(folder / ("scene.json.quorble-tmp-" + dead + "-0"), "half");
  base_leftovers_put(folder / ("scene.json.quorble-rollback-" + dead + "-3"), "old");
  base_leftovers_put(folder / ("scene.json.quorble-tmp-" + alive + "-0"), "in flight");
  base_leftovers_put(folder / ("other.json.quorble-tmp-" + dead + "-0"), "another target");
  base_leftovers_put(folder / ("scene.json.quorble-tmp-" + dead + "-x"), "not our form");
  fs::create_symlink(dir.path() / "outside.json", folder / ("scene.json.quorble-tmp-" + dead + "-1"));
  fs::create_directory(folder / ("scene.json.quorble-tmp-" + dead + "-2"));

  const std::array<std::string_view, 2> markers = {".quorble-tmp-", ".quorble-rollback-"};
  auto removed = remove_stale_leftovers(folder, "scene.json", markers);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"scene.json.quorble-rollback-" + dead + "-3",
                                               "scene.json.quorble-tmp-" + dead + "-0",
                                               "scene.json.quorble-tmp-" + dead + "-1"}));
  // Listed in name order, which depends on how the two process ids compare.
  std::vector<std::string> kept{"other.json.quorble-tmp-" + dead + "-0", "scene.json",
                                "scene.json.quorble-tmp-" + alive + "-0", "scene.json.quorble-tmp-" + dead + "-2",
                                "scene.json.quorble-tmp-" + dead + "-x"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(folder), kept);
  EXPECT_TRUE(fs::exists(dir.path() / "outside.json"));

  // Any target: the other file's leftover goes too.
  EXPECT_EQ(remove_stale_leftovers(folder, "", markers),
            std::vector<std::string>{"other.json.quorble-tmp-" + dead + "-0"});

  // A folder that is a link is not entered.
  const fs::path linked = dir.path() / "linked";
  fs::create_directory_symlink(folder, linked);
  base_leftovers_put(folder / ("scene.json.quorble-tmp-" + dead + "-5"), "half");
  EXPECT_TRUE(remove_stale_leftovers(linked, "scene.json", markers).empty());
  EXPECT_TRUE(fs::exists(folder / ("scene.json.quorble-tmp-" + dead + "-5")));
}

TEST(Leftovers, TreesAreRemovedWithoutFollowingLinks) {
  test::TempDir dir;
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside / "deep");
  base_leftovers_put(outside / "deep" / "precious.png", "x");
  const fs::path tree = dir.path() / "tree";
  fs::create_directories(tree / "a" / "b");
  base_leftovers_put(tree / "a" / "b" / "frame.png", "x");
  base_leftovers_put(tree / "top.wav", "x");
  fs::create_directory_symlink(outside, tree / "a" / "escape");
  fs::create_symlink(outside / "deep" / "precious.png", tree / "link.png");

  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(remove_tree_at(fd, "tree"));
  EXPECT_TRUE(remove_tree_at(fd, "missing"));
  ::close(fd);
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside / "deep" / "precious.png"));
}

}  // namespace
}  // namespace quorble::core
