// The editor's own file dialog: what a folder lists and what the primary
// button does with the selection and the typed name.

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dialogs/file_picker.h"

namespace quorble::ui::dialogs::file_picker {
namespace {

using editor_state::UiLanguage;
using test::ScratchFolder;
using test::write_text;

std::vector<std::string> names(const Listing& listing) {
  std::vector<std::string> out;
  for (const Entry& e : listing.entries) out.push_back(e.folder ? e.name + "/" : e.name);
  return out;
}

// a.quorble, B.JSON, c.txt, .hidden.quorble, folder "Shots", folder ".cache".
void fill(const ScratchFolder& dir) {
  write_text(dir / "c.txt", "c");
  write_text(dir / "a.quorble", "{}");
  write_text(dir / "B.JSON", "{}");
  write_text(dir / ".hidden.quorble", "{}");
  std::filesystem::create_directories(dir / "Shots");
  std::filesystem::create_directories(dir / ".cache");
}

TEST(FilePickerTest, AFolderListsFoldersFirstThenTheFilesTheFilterAdmitsByNameIgnoringCase) {
  ScratchFolder dir;
  fill(dir);
  const Filter project{"Project", {"json", "quorble"}};
  const Filter all{"All Files", {"*"}};
  struct Case {
    const Filter* filter;
    bool hidden;
    bool folders_only;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {&project, false, false, {"Shots/", "a.quorble", "B.JSON"}},
      {&all, false, false, {"Shots/", "a.quorble", "B.JSON", "c.txt"}},
      {nullptr, false, false, {"Shots/", "a.quorble", "B.JSON", "c.txt"}},
      {&project, true, false, {".cache/", "Shots/", ".hidden.quorble", "a.quorble", "B.JSON"}},
      {&project, false, true, {"Shots/"}},
  };
  for (const Case& c : cases) {
    const Listing listing = list_folder(dir.path(), c.filter, c.hidden, c.folders_only);
    EXPECT_FALSE(listing.error);
    EXPECT_EQ(names(listing), c.expected);
  }
  EXPECT_TRUE(list_folder(dir / "missing", nullptr, false, false).error);
}

TEST(FilePickerTest, AnExtensionIsMatchedAfterTheLastDotOnlyWhenTheDotIsNotFirst) {
  const Filter png{"PNG", {"png"}};
  EXPECT_TRUE(filter_admits(png, "shot.PNG"));
  EXPECT_TRUE(filter_admits(png, "a.b.png"));
  EXPECT_FALSE(filter_admits(png, ".png"));
  EXPECT_FALSE(filter_admits(png, "png"));
  EXPECT_FALSE(filter_admits(png, "shot.png.txt"));
}

TEST(FilePickerTest, OpeningAFileTakesTheSelectedNameAndAFolderIsEnteredInstead) {
  ScratchFolder dir;
  fill(dir);
  State s = open({.mode = Mode::OpenFile, .filters = {{"Project", {"quorble", "json"}}}, .start_folder = dir.path()});
  EXPECT_EQ(s.folder, dir.path());
  ASSERT_EQ(names(s.listing), (std::vector<std::string>{"Shots/", "a.quorble", "B.JSON"}));
  // Nothing chosen: nothing happens.
  EXPECT_FALSE(activate(s, UiLanguage::English));
  // A folder is entered.
  s.selected = {"Shots"};
  EXPECT_FALSE(activate(s, UiLanguage::English));
  EXPECT_EQ(s.folder, dir / "Shots");
  EXPECT_TRUE(s.selected.empty());
  enter_folder(s, s.folder / "..");
  EXPECT_EQ(s.folder, dir.path());
  s.selected = {"a.quorble"};
  const auto answer = activate(s, UiLanguage::English);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths, (std::vector<std::string>{(dir / "a.quorble").string()}));
  EXPECT_FALSE(s.open);
}

TEST(FilePickerTest, ATypedNameOrPathIsOpenedAndAMissingOneLeavesAMessage) {
  ScratchFolder dir;
  fill(dir);
  State s = open({.mode = Mode::OpenFile, .start_folder = dir / "Shots"});
  s.name = "../c.txt";
  auto answer = activate(s, UiLanguage::English);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths, (std::vector<std::string>{(dir / "c.txt").string()}));

  s = open({.mode = Mode::OpenFile, .start_folder = dir.path()});
  s.name = "nothing.quorble";
  EXPECT_FALSE(activate(s, UiLanguage::English));
  EXPECT_EQ(s.message, "\"nothing.quorble\" was not found.");
  EXPECT_TRUE(s.open);
  // An absolute folder path is entered.
  s.name = (dir / "Shots").string();
  EXPECT_FALSE(activate(s, UiLanguage::English));
  EXPECT_EQ(s.folder, dir / "Shots");
}

TEST(FilePickerTest, SeveralSelectedFilesComeBackInTheListsOrder) {
  ScratchFolder dir;
  fill(dir);
  State s = open({.mode = Mode::OpenFiles, .start_folder = dir.path()});
  s.selected = {"c.txt", "a.quorble"};
  const auto answer = activate(s, UiLanguage::English);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths,
            (std::vector<std::string>{(dir / "a.quorble").string(), (dir / "c.txt").string()}));
}

TEST(FilePickerTest, SavingAddsTheTypesExtensionToABareNameAndAsksBeforeReplacing) {
  ScratchFolder dir;
  fill(dir);
  State s = open({.mode = Mode::SaveFile,
                  .filters = {{"Project", {"quorble", "json"}}},
                  .suggested_name = "project.quorble",
                  .start_folder = dir.path()});
  EXPECT_EQ(s.name, "project.quorble");
  // A bare name gets ".quorble".
  s.name = "new";
  auto answer = activate(s, UiLanguage::English);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths, (std::vector<std::string>{(dir / "new.quorble").string()}));

  // An existing file: the first press asks, the confirmation saves.
  s = open({.mode = Mode::SaveFile, .filters = {{"Project", {"quorble"}}}, .start_folder = dir.path()});
  s.name = "a";
  EXPECT_FALSE(activate(s, UiLanguage::English));
  ASSERT_TRUE(s.confirm_replace);
  EXPECT_EQ(*s.confirm_replace, dir / "a.quorble");
  EXPECT_TRUE(s.open);
  answer = activate(s, UiLanguage::English, true);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths, (std::vector<std::string>{(dir / "a.quorble").string()}));

  // A confirmation given for another name does not stand.
  s = open({.mode = Mode::SaveFile, .start_folder = dir.path()});
  s.name = "c.txt";
  s.confirm_replace = dir / "a.quorble";
  EXPECT_FALSE(activate(s, UiLanguage::English, true));
  EXPECT_EQ(*s.confirm_replace, dir / "c.txt");

  // A folder's name enters it; a missing folder leaves a message.
  s = open({.mode = Mode::SaveFile, .suggested_name = "x.lua", .start_folder = dir.path()});
  s.name = "Shots";
  EXPECT_FALSE(activate(s, UiLanguage::English));
  EXPECT_EQ(s.folder, dir / "Shots");
  EXPECT_EQ(s.name, "x.lua");
  s.name = "../nowhere/x.lua";
  EXPECT_FALSE(activate(s, UiLanguage::English));
  EXPECT_EQ(s.message, "The folder \"" + (dir / "nowhere").string() + "\" does not exist.");
}

TEST(FilePickerTest, ChoosingAFolderTakesTheSelectedFolderOrTheOneShown) {
  ScratchFolder dir;
  fill(dir);
  State s = open({.mode = Mode::ChooseFolder, .start_folder = dir.path()});
  EXPECT_EQ(names(s.listing), (std::vector<std::string>{"Shots/"}));
  s.selected = {"Shots"};
  auto answer = activate(s, UiLanguage::English);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths, (std::vector<std::string>{(dir / "Shots").string()}));
  s = open({.mode = Mode::ChooseFolder, .start_folder = dir.path()});
  answer = activate(s, UiLanguage::English);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths, (std::vector<std::string>{dir.path().string()}));
}

TEST(FilePickerTest, WithoutAUsableStartFolderThePickerOpensAtHome) {
  ScratchFolder dir;
  test::EnvVar home("HOME", dir.path().string());
  State s = open({.mode = Mode::OpenFile, .start_folder = dir / "missing"});
  EXPECT_EQ(s.folder, dir.path());
}

}  // namespace
}  // namespace quorble::ui::dialogs::file_picker
