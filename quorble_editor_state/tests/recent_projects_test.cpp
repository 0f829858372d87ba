#include "editor_state/recent_projects.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editor_state/path_components.h"
#include "test_support.h"

namespace quorble::editor_state {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

TEST(PathComponentsTest, EqualityIgnoresOnlyWhatDoesNotNameAnotherFile) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/p/x.quorble", "/p//x.quorble/", true},
      {"/p/./x.quorble", "/p/x.quorble", true},
      {"./p/x", "p/x", false},
      {"/p/../p/x.quorble", "/p/x.quorble", false},
      {"/P/x.quorble", "/p/x.quorble", false},
      {"p/x", "/p/x", false},
      {"//p", "/p", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_path(std::string_view(c.a), std::string_view(c.b)), c.same) << c.a << " vs " << c.b;
  }
  EXPECT_FALSE(path_exists(fs::path(std::string("/\0tmp", 5))));
  EXPECT_TRUE(path_exists("/"));
}

class RecentProjectsTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  api::storage::AppPaths paths = test::paths_in(dir);
  fs::path file = paths.data_dir / "recent_projects.json";

  fs::path project(const std::string& name) {
    const fs::path p = dir / "projects" / (name + ".quorble");
    test::write_text(p, "{}");
    return p;
  }
  void write_list(const std::vector<fs::path>& list) {
    nlohmann::json paths_json = nlohmann::json::array();
    for (const auto& p : list) paths_json.push_back(p.string());
    test::write_text(file, nlohmann::json{{"schema_version", 1}, {"value", {{"paths", paths_json}}}}.dump());
  }
  std::vector<fs::path> stored() const {
    const auto json = nlohmann::json::parse(test::read_text(file));
    std::vector<fs::path> out;
    for (const auto& p : json["value"]["paths"]) {
      out.emplace_back(p.get<std::string>());
    }
    return out;
  }
};

TEST_F(RecentProjectsTest, NoFileGivesAnEmptyListAndTheFirstRecordingCreatesIt) {
  EXPECT_TRUE(load_recent_projects(paths).empty());
  EXPECT_FALSE(fs::exists(file));
  const fs::path a = project("a");
  EXPECT_EQ(record_recent_project(a, paths).value(), std::vector<fs::path>{a});
  EXPECT_EQ(stored(), std::vector<fs::path>{a});
}

TEST_F(RecentProjectsTest, LoadingCleansAndRewritesOnlyWhenSomethingChanged) {
  const fs::path a = project("a");
  const fs::path c = project("c");
  const fs::path b = dir / "projects" / "b.quorble";  // does not exist
  write_list({a, b, a, c});
  EXPECT_EQ(load_recent_projects(paths), (std::vector<fs::path>{a, c}));
  EXPECT_EQ(stored(), (std::vector<fs::path>{a, c}));

  // A clean list, even spelled differently, is not rewritten.
  const std::string clean = R"({"schema_version": 1, "value": {"paths": [")" + (dir / "projects/.//a.quorble").string() +
                            R"(", ")" + c.string() + R"("]}})";
  test::write_text(file, clean);
  EXPECT_EQ(load_recent_projects(paths).size(), 2u);
  EXPECT_EQ(test::read_text(file), clean);
}

TEST_F(RecentProjectsTest, TheListKeepsTenEntries) {
  std::vector<fs::path> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(project("p" + std::to_string(i)));
  write_list(twelve);
  const std::vector<fs::path> first_ten(twelve.begin(), twelve.begin() + 10);
  EXPECT_EQ(load_recent_projects(paths), first_ten);
  EXPECT_EQ(stored(), first_ten);

  const fs::path d = dir / "elsewhere" / "d.quorble";  // recorded although missing
  std::vector<fs::path> expected = {d};
  expected.insert(expected.end(), first_ten.begin(), first_ten.begin() + 9);
  EXPECT_EQ(record_recent_project(d, paths).value(), expected);
  // The next start drops the missing one.
  EXPECT_EQ(load_recent_projects(paths), std::vector<fs::path>(first_ten.begin(), first_ten.begin() + 9));
}

TEST_F(RecentProjectsTest, RecordingMovesAnExistingEntryToTheFront) {
  const fs::path a = project("a");
  const fs::path b = project("b");
  const fs::path c = project("c");
  write_list({a, b, c});
  EXPECT_EQ(record_recent_project(b.string() + "/", paths).value(), (std::vector<fs::path>{b.string() + "/", a, c}));
}

TEST_F(RecentProjectsTest, BrokenFilesAreQuarantined) {
  const fs::path a = project("a");
  test::write_text(file, R"({"schema_version": 1, "value": {"paths": [1]}})");
  {
    test::LogCapture log("quorble_ui::api::recent_projects");
    EXPECT_TRUE(load_recent_projects(paths).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("warning|Failed to load recent projects: settings.schema"));
  }
  EXPECT_EQ(test::entries_starting_with(paths.data_dir, "recent_projects.corrupt-").size(), 1u);
  EXPECT_TRUE(stored().empty());

  // Recording over a broken file keeps only the recorded path, silently.
  test::write_text(file, "[");
  test::LogCapture log("quorble_ui::api::recent_projects");
  EXPECT_EQ(record_recent_project(a, paths).value(), std::vector<fs::path>{a});
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(test::entries_starting_with(paths.data_dir, "recent_projects.corrupt-").size(), 2u);
}

TEST_F(RecentProjectsTest, ClearingWritesAnEmptyListAndOtherFormsRead) {
  const fs::path a = project("a");
  test::write_text(file, R"({"paths": [")" + a.string() + R"("], "other": 1})");
  EXPECT_EQ(load_recent_projects(paths), std::vector<fs::path>{a});
  test::write_text(file, R"({"schema_version": 1, "value": [[")" + a.string() + R"("]]})");
  EXPECT_EQ(load_recent_projects(paths), std::vector<fs::path>{a});
  test::write_text(file, R"({"schema_version": 1, "value": {}})");
  EXPECT_TRUE(load_recent_projects(paths).empty());

  ASSERT_TRUE(clear_recent_projects(paths));
  EXPECT_EQ(nlohmann::json::parse(test::read_text(file))["value"], nlohmann::json::parse(R"({"paths": []})"));
  EXPECT_TRUE(load_recent_projects(paths).empty());
}

TEST_F(RecentProjectsTest, APathThatIsNotUtf8IsNotSaved) {
  write_list({project("a")});
  const std::string before = test::read_text(file);
  const auto recorded = record_recent_project(fs::path("/p/\xff.quorble"), paths);
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.error().code.text(), "settings.serialize");
  EXPECT_EQ(test::read_text(file), before);
}

}  // namespace
}  // namespace quorble::editor_state
