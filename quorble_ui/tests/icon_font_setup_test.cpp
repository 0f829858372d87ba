// The setup step that fetches the icon font, run against a stand-in npm
// that packs an archive of its own: nothing here reaches the registry.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace quorble::ui {
namespace {

namespace fs = std::filesystem;

// A fake npm whose `pack` writes a small archive with a font of the right
// name (but, of course, not the pinned checksum), and leaves a mark when run.
void write_fake_npm(const test::ScratchFolder& scratch) {
  test::write_text(scratch / "bin/npm", R"(#!/bin/sh
touch "$NPM_MARK"
mkdir -p package/dist/fonts
printf 'not a font' > package/dist/fonts/tabler-icons.ttf
tar -czf tabler-icons-webfont-0.0.0.tgz package
rm -rf package
)");
  fs::permissions(scratch / "bin/npm", fs::perms::owner_all);
}

int run_setup(const test::ScratchFolder& scratch) {
  const std::string command = "PATH='" + (scratch / "bin").string() + "':/usr/bin:/bin NPM_MARK='" +
                              (scratch / "npm-ran").string() + "' bash '" QUORBLE_FETCH_ICON_FONT_SCRIPT "' '" +
                              (scratch / "cache").string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IconFontSetup, AWrongChecksumStopsAndLeavesNoFontBehind) {
  test::ScratchFolder scratch;
  write_fake_npm(scratch);
  EXPECT_NE(run_setup(scratch), 0);
  EXPECT_TRUE(fs::exists(scratch / "npm-ran"));
  // Neither the font nor a partial file: the cache folder is not even made.
  EXPECT_FALSE(fs::exists(scratch / "cache"));
}

TEST(IconFontSetup, ASecondRunDoesNothing) {
  test::ScratchFolder scratch;
  write_fake_npm(scratch);
  // The font of the pinned version is already in place.
  const std::string version = [] {
    std::ifstream in(QUORBLE_FETCH_ICON_FONT_SCRIPT);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ICON_FONT_VERSION=", 0) == 0) return line.substr(18);
    }
    return std::string();
  }();
  ASSERT_FALSE(version.empty());
  test::write_text(scratch / ("cache/tabler-icons-" + version + ".ttf"), "font");
  EXPECT_EQ(run_setup(scratch), 0);
  EXPECT_FALSE(fs::exists(scratch / "npm-ran"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "cache"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quorble::ui
