#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include <fmt/format.h>

#include "api/project/project_conversion.h"
#include "api/project/project_io.h"
#include "api/project/package_file.h"
#include "api/project/saving.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "scratch_folder.h"
#include "session_fixture.h"

namespace quorble::api::project {
namespace {

using test::ScratchFolder;

void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Reading a package unpacks its assets into the per-user cache; the folder
// of a test's package goes with the test.
struct UnpackedCleanup {
  std::vector<std::filesystem::path> packages;
  ~UnpackedCleanup() {
    std::error_code ec;
    for (const auto& p : packages) std::filesystem::remove_all(project_package_cache_base() / project_package_key_text(p), ec);
  }
};

// A project with two compositions (one nesting layers with a parent), an
// imported asset, nested folders and placements of both kinds of item.
core::Project project_read_sample_project(const ScratchFolder& dir) {
  core::Project p;
  core::CompositionConfig config;
  config.frame_rate = 30;
  const auto main = p.create_composition("Main", config);
  const auto second = p.create_composition("Second", {});
  core::Composition& c = p.compositions.at(main);
  const core::EntityId bg = c.create_entity("Background");
  c.set_content(bg, core::Content::create_default(core::ContentKind::Solid));
  const core::EntityId title = c.create_entity("Title");
  c.set_content(title, core::Content::create_default(core::ContentKind::Text));
  EXPECT_TRUE(c.set_parent(title, bg));
  c.in_out_range = std::pair{0.5, 2.0};
  write_file(dir / "song.wav", "RIFF....");
  const auto song = p.assets->import_audio((dir / "song.wav").string(), core::AudioMetadata{2.5, 44100, 2});
  p.directories[1] = core::ProjectDirectory{1, "Audio", std::nullopt};
  p.directories[2] = core::ProjectDirectory{2, "Music", 1};
  p.next_directory_id = 3;
  EXPECT_TRUE(p.set_item_directory(core::ProjectItemRef::asset(song), 2));
  EXPECT_TRUE(p.set_item_directory(core::ProjectItemRef::composition(second), 2));
  p.last_opened_time = 1.5;
  return p;
}

TEST(ProjectRead, WriteReadWriteGivesIdenticalBytesForEveryForm) {
  ScratchFolder dir;
  const core::Project original = project_read_sample_project(dir);
  const auto text = serialize_project(original);
  ASSERT_TRUE(text) << text.error().text();

  const auto plain = dir / "plain.json";
  write_file(plain, *text);
  auto read = read_project(plain);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*serialize_project(*read), *text);
  EXPECT_EQ(read->compositions.size(), 2u);
  EXPECT_EQ(read->next_composition_id, 3u);
  EXPECT_EQ(read->assets->next_id(), original.assets->next_id());
  for (const auto& [id, comp] : read->compositions) EXPECT_EQ(comp.asset_manager, read->assets);

  const auto data = project_data(original);
  ASSERT_TRUE(data);
  const auto package = dir / "X.QUORBLE";
  UnpackedCleanup cleanup{{package}};
  ASSERT_TRUE(save_project_data_with_revision(*data, *original.assets, package, {}));
  auto from_package = read_project(package);
  ASSERT_TRUE(from_package) << from_package.error().to_string();
  EXPECT_EQ(*serialize_project(*from_package), *text);

  const auto snapshot = read_project_snapshot(plain);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(*serialize_project(snapshot->project), *text);
}

TEST(ProjectRead, ConversionRefusesWhatCannotBeSaved) {
  ScratchFolder dir;
  EXPECT_EQ(project_data(core::Project{}).error().text(), "project must contain at least one composition");
  core::Project p = project_read_sample_project(dir);
  p.last_opened_composition_id = 77;
  EXPECT_EQ(project_data(p).error().text(), "last opened composition does not exist");
  p.last_opened_composition_id.reset();
  p.last_opened_time = -0.5;
  EXPECT_EQ(project_data(p).error().text(), "last opened time must be a finite non-negative number");
  p.last_opened_time = -0.0;
  const auto data = project_data(p);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->last_opened_composition_id, 1u);
  EXPECT_TRUE(std::signbit(data->last_opened_time));
}

TEST(ProjectRead, PlacementsAreFilteredAndOrdered) {
  ScratchFolder dir;
  core::Project p = project_read_sample_project(dir);
  const auto late = p.assets->import_audio("/nowhere/b.wav", core::AudioMetadata{});
  ASSERT_TRUE(p.set_item_directory(core::ProjectItemRef::asset(late), 2));
  p.directories[5] = core::ProjectDirectory{5, "Gone", std::nullopt};
  ASSERT_TRUE(p.set_item_directory(core::ProjectItemRef::composition(1), 5));
  p.directories.erase(5);
  p.assets->remove_asset(late);
  const auto data = project_data(p);
  ASSERT_TRUE(data);
  const std::vector<core::ProjectItemDirectoryAssignment> expected = {
      {core::ProjectItemRef::asset(1), 2}, {core::ProjectItemRef::composition(2), 2}};
  EXPECT_EQ(data->item_directory_assignments, expected);
}

TEST(ProjectRead, ReferenceFaultsAreLocated) {
  ScratchFolder dir;
  const auto base = project_data(project_read_sample_project(dir)).value();
  struct Case {
    std::function<void(ProjectData&)> edit;
    std::string message;
    std::string location;
  };
  const std::vector<Case> cases = {
      {[](ProjectData& d) { d.directories[0].id = 0; }, "invalid or duplicate project directory id",
       "$.directories[0].id"},
      {[](ProjectData& d) { d.directories[0].parent_id = 2; }, "project directory hierarchy contains a cycle",
       "$.directories[*].parent_id"},
      {[](ProjectData& d) { d.directories[1].parent_id = 99; }, "project directory parent does not exist",
       "$.directories[*].parent_id"},
      {[](ProjectData& d) { d.directories[1].parent_id = 2; }, "project directory cannot be its own parent",
       "$.directories[1].parent_id"},
      {[](ProjectData& d) { d.compositions[1].id = d.compositions[0].id; }, "duplicate composition id 1",
       "$.compositions[1].id"},
      {[](ProjectData& d) { d.last_opened_composition_id = 9; }, "last opened composition 9 does not exist",
       "$.last_opened_composition_id"},
      {[](ProjectData& d) { d.item_directory_assignments.push_back(d.item_directory_assignments[0]); },
       "duplicate project item directory assignment", "$.item_directory_assignments[2]"},
      {[](ProjectData& d) { d.item_directory_assignments[1].directory_id = 8; },
       "project item references missing directory", "$.item_directory_assignments[1].directory_id"},
      {[](ProjectData& d) { d.item_directory_assignments[0].item = core::ProjectItemRef::asset(50); },
       "project item directory assignment references missing item", "$.item_directory_assignments[0].item"},
      {[](ProjectData& d) { d.compositions.clear(); }, "project must contain at least one composition",
       "$.compositions"},
  };
  for (const Case& c : cases) {
    ProjectData d = base;
    c.edit(d);
    const auto r = project_from_data(std::move(d), "p.json");
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().diagnostic, c.message);
    EXPECT_EQ(r.error().location, c.location) << c.message;
  }
  ProjectData raised = base;
  raised.directories = {{4, "a", std::nullopt}, {10, "b", std::nullopt}};
  raised.item_directory_assignments.clear();
  raised.next_directory_id = 3;
  EXPECT_EQ(project_from_data(raised, "p.json")->next_directory_id, 11u);
}

TEST(ProjectRead, FormsAndTheirFailures) {
  ScratchFolder dir;
  const auto text = serialize_project(project_read_sample_project(dir)).value();
  std::filesystem::create_directories(dir / "folder.quorble");
  write_file(dir / "folder.quorble" / "project.json", text);
  const auto no_manifest = read_project(dir / "folder.quorble");
  ASSERT_FALSE(no_manifest);
  EXPECT_EQ(no_manifest.error().kind, ProjectLoadErrorKind::Io);
  EXPECT_EQ(no_manifest.error().path, dir / "folder.quorble" / "manifest.json");

  write_file(dir / ".quorble", text);
  EXPECT_TRUE(read_project(dir / ".quorble"));

  std::string twice = text;
  twice.insert(twice.find("\"last_opened_time\""), "\"last_opened_time\": 2.0,\n  ");
  write_file(dir / "twice.json", twice);
  const auto dup = read_project(dir / "twice.json");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().diagnostic, "duplicate field `last_opened_time`");
  EXPECT_TRUE(dup.error().location);
}

TEST(ProjectRead, AKeyRepeatedInsideAnEffectIsRefused) {
  ScratchFolder dir;
  core::Project p = project_read_sample_project(dir);
  core::Composition& c = p.compositions.begin()->second;
  const core::EntityId layer = c.create_entity("Matted");
  core::MaskEffect mask;
  mask.mode.set_base(core::MaskMode::Luminance);
  c.add_effect(layer, core::Effect(std::move(mask)));
  const auto text = serialize_project(p).value();
  const auto at = text.find("\"mode\"");
  ASSERT_NE(at, std::string::npos);
  std::string twice = text;
  twice.insert(at, "\"mode\": \"Alpha\",\n");
  write_file(dir / "twice.json", twice);
  const auto read = read_project(dir / "twice.json");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().diagnostic, "duplicate field `mode`");
  write_file(dir / "once.json", text);
  const auto once = read_project(dir / "once.json");
  ASSERT_TRUE(once) << once.error().to_string();
}

TEST(ProjectRead, CompositionsNestingEachOtherAreRefused) {
  ScratchFolder dir;
  core::Project p;
  const std::uint32_t a = test::add_composition(p, "A");
  const std::uint32_t b = test::add_composition(p, "B");
  test::add_precomp_layer(p.compositions.at(a), b);
  const auto acyclic = serialize_project(p);
  ASSERT_TRUE(acyclic) << acyclic.error().text();
  write_file(dir / "fine.json", *acyclic);
  EXPECT_TRUE(read_project(dir / "fine.json"));

  test::add_precomp_layer(p.compositions.at(b), a);
  const auto cyclic = serialize_project(p);
  ASSERT_TRUE(cyclic) << cyclic.error().text();
  write_file(dir / "cycle.json", *cyclic);
  const auto read = read_project(dir / "cycle.json");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ProjectLoadErrorKind::Reference);
  EXPECT_EQ(read.error().location, "$");
  EXPECT_NE(read.error().diagnostic.find("cycle"), std::string::npos) << read.error().diagnostic;
}

TEST(ProjectRead, DamagedDocumentsGiveErrorsNeverCrashes) {
  ScratchFolder dir;
  const auto text = serialize_project(project_read_sample_project(dir)).value();
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::string damaged = text;
    if (i % 2 == 0) {
      damaged.resize(rng() % damaged.size());
    } else {
      for (int flips = 0; flips < 3; ++flips) damaged[rng() % damaged.size()] ^= static_cast<char>(1 << (rng() % 8));
    }
    auto r = decode_project_bytes(damaged, "p.json");
    if (!r) {
      EXPECT_FALSE(r.error().diagnostic.empty());
      EXPECT_TRUE(r.error().location) << r.error().diagnostic;
    }
  }
}

}  // namespace
}  // namespace quorble::api::project

namespace quorble::api::project {
namespace {

class ProxySettingTest : public ::testing::Test {
 protected:
  void TearDown() override { core::set_proxy_config(true, core::ProxyResolution::FullHD); }
};

TEST_F(ProxySettingTest, AppliedOnlyOnceTheWholeReadSucceeded) {
  ScratchFolder dir;
  const core::Project project = project_read_sample_project(dir);
  const std::string text = write_project_document(
                               project_data(project, core::ProxyConfig{false, core::ProxyResolution::LowRes}).value())
                               .value();
  core::set_proxy_config(true, core::ProxyResolution::HalfHD);

  // The document reads, but the package it sits in lacks its manifest.
  std::filesystem::create_directories(dir / "pkg");
  write_file(dir / "pkg" / "project.json", text);
  ASSERT_FALSE(read_project(dir / "pkg"));
  EXPECT_EQ(core::get_proxy_config(), (core::ProxyConfig{true, core::ProxyResolution::HalfHD}));

  write_file(dir / "plain.json", text);
  ASSERT_TRUE(read_project(dir / "plain.json"));
  EXPECT_EQ(core::get_proxy_config(), (core::ProxyConfig{false, core::ProxyResolution::LowRes}));
}

TEST_F(ProxySettingTest, StoredFormAndItsRejections) {
  EXPECT_EQ(proxy_config_json({true, core::ProxyResolution::QuarterHD}).dump(),
            R"({"enabled":true,"resolution":"QuarterHD"})");
  EXPECT_EQ(read_proxy_config_json(nlohmann::json::parse(R"([false,{"Original":null}])")).value(),
            (core::ProxyConfig{false, core::ProxyResolution::Original}));
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"enabled":true})", "missing field `resolution`"},
      {R"({"resolution":"FullHD"})", "missing field `enabled`"},
      {R"([true])", "invalid length 1, expected struct ProxyConfig with 2 elements"},
      {R"({"enabled":true,"resolution":"fullhd"})",
       "unknown variant `fullhd`, expected one of `Original`, `FullHD`, `HalfHD`, `QuarterHD`, `LowRes`"},
  };
  for (const Case& c : cases) {
    const auto r = read_proxy_config_json(nlohmann::json::parse(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message);
  }
}

}  // namespace
}  // namespace quorble::api::project

namespace quorble::api::project {
namespace {

// The model refuses non-finite values at entry; a value that got in anyway
// (here an asset's probed facts) is refused again before anything is
// written, naming where it is.
TEST(ProjectSave, ANonFiniteValueIsRefusedAtValidateAndNothingIsWritten) {
  ScratchFolder dir;
  core::Project project = project_read_sample_project(dir);
  const auto clip = project.assets->import_video_with_probe_status(
      "/media/clip.mov", core::VideoMetadata{4, 4, 1.0, std::numeric_limits<double>::infinity(), "h264", 1, false},
      std::nullopt);
  const auto data = project_data(project);
  ASSERT_TRUE(data);
  const auto target = dir / "saved.json";
  const auto saved = save_project_document_with_revision(*data, target);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().stage, ProjectSaveStage::Validate);
  EXPECT_NE(saved.error().diagnostic.find(fmt::format("$.assets.assets.{}.metadata.Video.frame_rate", clip)),
            std::string::npos)
      << saved.error().diagnostic;
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace quorble::api::project

namespace quorble::api::project {
namespace {

// A package from elsewhere may be cut short or damaged anywhere: the read
// fails with an error value (a located one for the document inside), never
// a crash, and nothing is unpacked outside the package's cache folder.
TEST(ProjectRead, DamagedPackagesGiveErrorsNeverCrashes) {
  ScratchFolder dir;
  const core::Project project = project_read_sample_project(dir);
  const auto package = dir / "good.quorble";
  ASSERT_TRUE(save_project_data_with_revision(project_data(project).value(), *project.assets, package,
                                              {project.assets->all_assets_sorted().front().id}));
  const std::string bytes = test::read_text(package);
  UnpackedCleanup cleanup;
  std::mt19937 rng(11);
  for (int i = 0; i < 120; ++i) {
    std::string damaged = bytes;
    if (i % 2 == 0) {
      damaged.resize(rng() % damaged.size());
    } else {
      // Lengths and counts sit in the first bytes: damage them as often as the rest.
      const std::size_t span = i % 4 == 1 ? std::min<std::size_t>(64, damaged.size()) : damaged.size();
      damaged[rng() % span] ^= static_cast<char>(1 << (rng() % 8));
    }
    const auto path = dir / fmt::format("damaged-{}.quorble", i);
    write_file(path, damaged);
    cleanup.packages.push_back(path);
    const auto r = read_project(path);
    if (!r) {
      EXPECT_FALSE(r.error().diagnostic.empty()) << i;
    }
  }
}

}  // namespace
}  // namespace quorble::api::project
