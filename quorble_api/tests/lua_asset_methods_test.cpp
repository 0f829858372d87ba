// The asset group of the script handle, driven from Lua.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "lua_method_harness.h"
#include "scratch_folder.h"
#include "session_fixture.h"

namespace quorble::api::lua {
namespace {

using test::MethodHarness;

constexpr const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"/>)";

session::Application with_file_read(session::Application app) {
  app.capabilities.insert(automation::AutomationCapability::FileRead);
  return app;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

TEST(LuaAssetMethods, ImportingFindsAndReimportsTheSameFile) {
  api::test::ScratchFolder folder;
  const auto file = folder / "shape.svg";
  api::test::write_text(file, kSvg);
  std::filesystem::create_symlink(file, folder / "link.svg");
  MethodHarness harness(with_file_read(session::Application::create()));
  EXPECT_EQ(harness.run("return app:import_asset(" + quoted(folder / "missing.svg") + ")"),
            "runtime error: media.source_missing: media.source_missing");
  const std::string id = harness.run("return app:import_asset(" + quoted(file) + ")");
  ASSERT_EQ(id.rfind("ok ", 0), 0u) << id;
  EXPECT_EQ(harness.run("return app:import_asset(" + quoted(file) + ")"), id);
  EXPECT_EQ(harness.run("return #app:list_assets()"), "ok 1");
  EXPECT_EQ(harness.run("return app:find_asset(" + quoted(folder / "link.svg") + ")"), id);
  EXPECT_EQ(harness.run("return app:find_asset('shape.svg')"), id);
  EXPECT_EQ(harness.run("return app:find_asset('SHAPE.svg')"), "ok");
  EXPECT_EQ(harness.run("local a = app:get_asset(" + id.substr(3) +
                        ") return a.type .. ' ' .. math.type(a.width) .. ' ' .. a.width .. 'x' .. a.height"
                        " .. ' ' .. tostring(a.duration)"),
            "ok image integer 40x20 nil");
}

TEST(LuaAssetMethods, ImportNeedsFileReadFirst) {
  MethodHarness harness(session::Application::create());
  EXPECT_EQ(harness.run("app:import_asset('/definitely/not/here.svg')"),
            "PermissionDenied: Lua operation requires an unavailable capability [capability=file_read]");
}

TEST(LuaAssetMethods, SameNamesGiveTheSmallerIdAndAudioHasNoWidth) {
  session::Application app = session::Application::create();
  for (const std::uint64_t id : {9u, 4u}) {
    core::ProjectAsset asset;
    asset.id = id;
    asset.name = "Song";
    asset.file_path = "/nowhere/song" + std::to_string(id) + ".wav";
    asset.asset_type = core::AssetType::Audio;
    asset.metadata = core::AudioMetadata{2.5, 48000, 2};
    app.session.project.assets->insert(std::move(asset));
  }
  MethodHarness harness(std::move(app));
  EXPECT_EQ(harness.run("return app:find_asset('Song')"), "ok 4");
  EXPECT_EQ(harness.run("local a = app:get_asset(9) return a.duration .. ' ' .. a.sample_rate .. ' ' .."
                        " a.channels .. ' ' .. tostring(a.width) .. ' ' .. math.type(a.channels)"),
            "ok 2.5 48000 2 nil integer");
  EXPECT_EQ(harness.run("return app:get_asset(5)"), "runtime error: asset 5 not found");
  EXPECT_EQ(harness.run("app:rename_asset(4, '  Tune  ') return app:get_asset(4).name"), "ok Tune");
  EXPECT_EQ(harness.run("app:rename_asset(4, '   ')"), "runtime error: project.invalid_name: project.name_required");
}

TEST(LuaAssetMethods, RemovingAUsedAssetNeedsAConfirmation) {
  session::Application app = session::Application::create();
  api::test::add_image_asset(app.session.project, 5, "/nowhere/x.png");
  api::test::add_image_asset(app.session.project, 6, "/nowhere/y.png");
  api::test::add_video_layer(app.session.project.compositions.at(1), "5");
  MethodHarness harness(std::move(app));
  EXPECT_EQ(harness.run("app:remove_asset(5)"),
            "runtime error: project mutation requires explicit confirmation: project.confirm_remove_asset");
  EXPECT_EQ(harness.run("app:remove_asset(6) return #app:list_assets()"), "ok 1");
}

}  // namespace
}  // namespace quorble::api::lua
