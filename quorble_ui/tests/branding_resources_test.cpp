#include "branding/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "test_support.h"

namespace quorble::ui::branding {
namespace {

namespace fs = std::filesystem;

TEST(BundledResource, BundleResourcesThenResourcesFolderThenBesideTheExecutable) {
  test::ScratchFolder root;
  const fs::path bundle = root / "My App.app/Contents";
  const fs::path exe = bundle / "MacOS/app";
  const fs::path legal = "legal/FFmpeg-SOURCE.txt";
  test::write_text(exe, "");
  EXPECT_EQ(bundled_resource(exe, legal), std::nullopt);

  // Each candidate is found while the ones before it are missing.
  test::write_text(bundle / "MacOS" / legal, "third");
  EXPECT_EQ(bundled_resource(exe, legal), bundle / "MacOS" / legal);
  test::write_text(bundle / "MacOS/resources" / legal, "second");
  EXPECT_EQ(bundled_resource(exe, legal), bundle / "MacOS/resources" / legal);
  test::write_text(bundle / "Resources" / legal, "first");
  EXPECT_EQ(bundled_resource(exe, legal), bundle / "Resources" / legal);
  EXPECT_EQ(legal_file_of(exe, "FFmpeg-SOURCE.txt"), "first");

  // A folder of the name is not a resource.
  fs::create_directories(bundle / "MacOS/ThirdPartyNotices.html");
  EXPECT_EQ(bundled_resource(exe, "ThirdPartyNotices.html"), std::nullopt);
  // An executable path without a folder has no candidates.
  EXPECT_EQ(bundled_resource("app", legal), std::nullopt);
}

TEST(BundledResource, ALegalFileOfInvalidUtf8CountsAsMissing) {
  test::ScratchFolder root;
  const fs::path exe = root / "bin/quorble";
  test::write_text(exe, "");
  test::write_text(root / "bin/resources/legal/FFmpeg-SOURCE.txt", "source \xC3\x28 here");
  EXPECT_EQ(legal_file_of(exe, "FFmpeg-SOURCE.txt"), std::nullopt);
  test::write_text(root / "bin/resources/legal/FFmpeg-SOURCE.txt", "caf\xC3\xA9");
  EXPECT_EQ(legal_file_of(exe, "FFmpeg-SOURCE.txt"), "caf\xC3\xA9");
}

TEST(NoticesUrl, BytesOtherThanTheUnreservedOnesArePercentEncoded) {
  struct Case {
    const char* path;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"/Applications/My App.app/Contents/Resources/ThirdPartyNotices.html",
       "file:///Applications/My%20App.app/Contents/Resources/ThirdPartyNotices.html"},
      {"/home/r\xC3\xA9mi/n-o_t.e~s.html", "file:///home/r%C3%A9mi/n-o_t.e~s.html"},
      {"/a+b#c?d%e", "file:///a%2Bb%23c%3Fd%25e"},
      {"relative/ThirdPartyNotices.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(file_url(c.path), c.url) << c.path;
}

TEST(NoticesUrl, ABundleOnlyLooksInItsResourcesFolder) {
  test::ScratchFolder root;
  const fs::path contents = root / "App.app/Contents";
  const fs::path exe = contents / "MacOS/app";
  const fs::path dev_copy = root / "src/assets/THIRD_PARTY_NOTICES.html";
  test::write_text(exe, "");
  test::write_text(dev_copy, "<html>");
  test::write_text(contents / "MacOS/ThirdPartyNotices.html", "<html>");
  EXPECT_EQ(third_party_notices_file(exe, dev_copy), std::nullopt);
  test::write_text(contents / "Resources/ThirdPartyNotices.html", "<html>");
  EXPECT_EQ(third_party_notices_file(exe, dev_copy), contents / "Resources/ThirdPartyNotices.html");
}

TEST(NoticesUrl, ADevelopmentBuildUsesTheCopyBesideItElseTheSourceCopy) {
  test::ScratchFolder root;
  const fs::path exe = root / "build/quorble/quorble";
  const fs::path dev_copy = root / "src/assets/THIRD_PARTY_NOTICES.html";
  test::write_text(exe, "");
  EXPECT_EQ(third_party_notices_file(exe, dev_copy), std::nullopt);
  test::write_text(dev_copy, "<html>");
  EXPECT_EQ(third_party_notices_file(exe, dev_copy), dev_copy);
  // A folder of the page's name beside the executable is skipped.
  fs::create_directories(root / "build/quorble/ThirdPartyNotices.html");
  EXPECT_EQ(third_party_notices_file(exe, dev_copy), dev_copy);
  test::write_text(root / "build/quorble/resources/ThirdPartyNotices.html", "<html>");
  EXPECT_EQ(third_party_notices_file(exe, dev_copy), root / "build/quorble/resources/ThirdPartyNotices.html");
}

TEST(OncePerRun, LegalTextsAndTheNoticesAddressAreComputedOnce) {
  // The test program ships no legal files: the licence text is missing and
  // stays missing even when the file appears later; the source notice falls
  // back to the built-in one.
  const std::optional<fs::path>& exe = current_executable();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "quorble_ui_tests");
  ASSERT_EQ(bundled_resource(*exe, "legal/ffmpeg/FFmpeg-LGPL-2.1.txt"), std::nullopt);
  EXPECT_EQ(ffmpeg_license_text(), std::nullopt);
  const fs::path late = exe->parent_path() / "legal/ffmpeg/FFmpeg-LGPL-2.1.txt";
  test::write_text(late, "GNU LESSER GENERAL PUBLIC LICENSE");
  EXPECT_EQ(bundled_legal_file("ffmpeg/FFmpeg-LGPL-2.1.txt"), "GNU LESSER GENERAL PUBLIC LICENSE");
  EXPECT_EQ(ffmpeg_license_text(), std::nullopt);
  EXPECT_EQ(&ffmpeg_license_text(), &ffmpeg_license_text());
  fs::remove_all(exe->parent_path() / "legal");

  EXPECT_EQ(ffmpeg_source_info(), builtin_ffmpeg_source_notice());
  EXPECT_EQ(builtin_ffmpeg_source_notice().size(), 542u);
  EXPECT_TRUE(builtin_ffmpeg_source_notice().starts_with("FFmpeg Corresponding Source"));

  // Outside a bundle and without a page beside it, the development copy.
  ASSERT_TRUE(third_party_notices_url());
  EXPECT_TRUE(third_party_notices_url()->starts_with("file:///"));
  EXPECT_TRUE(third_party_notices_url()->ends_with("/quorble_ui/assets/THIRD_PARTY_NOTICES.html"));
}


TEST(OncePerRun, ThreadsAskingAtOnceShareOneValue) {
  std::vector<const void*> seen(16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); i += 2) {
    threads.emplace_back([&seen, i] {
      seen[i] = &ffmpeg_source_info();
      seen[i + 1] = &third_party_notices_url();
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < seen.size(); i += 2) {
    EXPECT_EQ(seen[i], &ffmpeg_source_info());
    EXPECT_EQ(seen[i + 1], &third_party_notices_url());
  }
}

}  // namespace
}  // namespace quorble::ui::branding
