#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/json_duplicates.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/project/project_json.h"

namespace quorble::core {
namespace {

// As a document reader does: a repeated key is refused before the tree,
// which keeps only the last, is read.
JsonResult<ProjectAssetManagerInner> read_registry_text(std::string_view text) {
  if (auto duplicate = find_duplicate_json_key(text)) return tl::unexpected(std::move(*duplicate));
  return read_json_text(text, [](const Json& v) { return read_asset_registry_json(v); });
}

std::string registry_text(const ProjectAssetManagerInner& r) {
  JsonWriter w;
  EXPECT_TRUE(write_asset_registry_json(w, r));
  return std::move(w).take();
}

std::string asset_text(std::string_view fields) {
  return fmt::format(R"({{"assets":{{"7":{{{}}}}},"next_id":8}})", fields);
}

constexpr std::string_view kMinimalAsset =
    R"("id":7,"name":"a","asset_type":"Image","metadata":{"Image":{"width":1,"height":2}},"imported_at":"Now")";

TEST(ProjectJsonTest, AnAssetWithNothingOptionalIsWrittenWithNulls) {
  ProjectAssetManagerInner r;
  ProjectAsset a;
  a.id = 7;
  a.name = "a";
  a.asset_type = AssetType::Image;
  a.metadata = ImageMetadata{1, 2};
  a.imported_at = "Now";
  r.assets.emplace(7, a);
  r.next_id = 8;
  EXPECT_EQ(registry_text(r),
            R"({"assets":{"7":{"id":7,"name":"a","file_path":null,"asset_type":"Image",)"
            R"("metadata":{"Image":{"width":1,"height":2}},"imported_at":"Now","version":1,)"
            R"("source_fingerprint":null,"probe_error_code":null,"proxy_metadata":null}},"next_id":8})");
  EXPECT_EQ(registry_text(ProjectAssetManagerInner{}), R"({"assets":{},"next_id":1})");
}

TEST(ProjectJsonTest, EveryValueRoundTrips) {
  ProjectAssetManagerInner r;
  ProjectAsset v;
  v.id = 18446744073709551615ull;
  v.name = "clip \"x\".mov";
  v.file_path = "/media/clip.mov";
  v.asset_type = AssetType::Video;
  v.metadata = VideoMetadata{1920, 1080, 12.5, 29.97002997002997, "prores", 375, true};
  v.imported_at = "2024-01-01";
  v.version = 5;
  v.source_fingerprint = MediaSourceFingerprint{123, 1700000000123456789u, 18446744073709551615ull};
  v.probe_error_code = "media.x";
  v.proxy_metadata = ProxyArtifactMetadata{"2", "proxy-half", v.source_fingerprint, "/p.mov"};
  r.assets.emplace(v.id, v);
  ProjectAsset c = v;
  c.id = 3;
  c.asset_type = AssetType::Composition;
  c.metadata = CompositionMetadata{640, 480, 24.0, 0.1};
  c.file_path.reset();
  c.proxy_metadata = ProxyArtifactMetadata{"1", "q", std::nullopt, std::nullopt};
  r.assets.emplace(c.id, c);
  ProjectAsset au = c;
  au.id = 4;
  au.asset_type = AssetType::Audio;
  au.metadata = AudioMetadata{3.25, 48000, 6};
  r.assets.emplace(au.id, au);
  r.next_id = 18446744073709551615ull;

  const std::string text = registry_text(r);
  const auto back = read_registry_text(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(r, *back);
  EXPECT_EQ(registry_text(*back), text);
}

TEST(ProjectJsonTest, DefaultsAndAcceptedForms) {
  const auto r = read_registry_text(asset_text(kMinimalAsset));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->assets.at(7).version, 1u);

  const auto video = read_registry_text(asset_text(
      R"("id":7,"name":"a","asset_type":{"Video":null},"metadata":{"Video":[4,3,2.0,25,"h264",50]},"imported_at":"x","extra":{"deep":[1]})"));
  ASSERT_TRUE(video) << video.error().text();
  EXPECT_EQ(video->assets.at(7).asset_type, AssetType::Video);
  EXPECT_EQ(video->assets.at(7).metadata,
            AssetMetadata(VideoMetadata{4, 3, 2.0, 25.0, "h264", 50, false}));

  const auto positional = read_registry_text(
      R"({"assets":{"7":[7,"a",null,"Composition",{"Composition":[1,2,30,4.5]},"t"]},"next_id":8})");
  ASSERT_TRUE(positional) << positional.error().text();
  EXPECT_EQ(positional->assets.at(7).metadata, AssetMetadata(CompositionMetadata{1, 2, 30.0, 4.5}));

  // A counter at or below a stored id is raised above it.
  const auto low = read_registry_text(
      R"({"assets":{"9":[9,"a",null,"Image",{"Image":[1,1]},"t"]},"next_id":2})");
  ASSERT_TRUE(low);
  EXPECT_EQ(low->next_id, 10u);

  const auto folder = read_json_text(R"({"id":3,"name":"F"})", [](const Json& v) {
    return read_project_directory_json(v);
  });
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->parent_id);
  const auto item = read_json_text(R"({"item":{"Composition":4},"directory_id":3})",
                                   [](const Json& v) { return read_item_assignment_json(v); });
  ASSERT_TRUE(item);
  EXPECT_EQ(item->item, ProjectItemRef::composition(4));
}

TEST(ProjectJsonTest, Rejections) {
  const std::string img = R"("metadata":{"Image":{"width":1,"height":2}},"imported_at":"Now")";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {asset_text(R"("name":"a","asset_type":"Image",)" + img), "missing field `id`"},
      {asset_text(R"("id":7,"asset_type":"Image")"), "missing field `name`"},
      {asset_text(R"("id":7,"name":"a","asset_type":"image",)" + img),
       "unknown variant `image`, expected one of `Video`, `Image`, `Audio`, `Composition`"},
      {asset_text(R"("id":7,"name":"a","asset_type":"Image","metadata":"Video","imported_at":"x")"),
       "invalid type: unit variant, expected newtype variant"},
      {asset_text(R"("id":7.0,"name":"a","asset_type":"Image",)" + img),
       "invalid type: floating point `7.0`, expected u64"},
      {asset_text(R"("id":-1,"name":"a","asset_type":"Image",)" + img),
       "invalid value: integer `-1`, expected u64"},
      {asset_text(R"("id":7,"name":"a","asset_type":"Image","metadata":{"Image":{"width":1,"height":4294967296}},"imported_at":"x")"),
       "invalid value: integer `4294967296`, expected u32"},
      {asset_text(R"("id":7,"name":"a","asset_type":"Image","metadata":{"Video":{"width":1,"height":1,"duration_secs":null,"frame_rate":1,"codec":"c","total_frames":1}},"imported_at":"x")"),
       "invalid type: unit value, expected f64"},
      {R"({"assets":{"7":[7,"a"]},"next_id":8})",
       "invalid length 2, expected struct ProjectAsset with 10 elements"},
      {R"({"assets":{},"next_id":1,"next_id":2})", "duplicate field `next_id`"},
      {R"({"assets":{"007":[]},"next_id":1})", "invalid value: expected key to be a number in quotes"},
      {R"({"assets":{" 7":[]},"next_id":1})", "invalid value: expected key to be a number in quotes"},
      {R"({"assets":{"7.0":[]},"next_id":1})", "invalid value: expected key to be a number in quotes"},
      {R"({"assets":{"-7":[]},"next_id":1})", "invalid value: integer `-7`, expected u64"},
      {R"({"assets":{"9":[1,"a",null,"Image",{"Image":[1,1]},"t"]},"next_id":8})",
       "asset member `9` holds asset id 1"},
  };
  for (const Case& c : cases) {
    const auto r = read_registry_text(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_TRUE(r.error().position) << c.text;
  }
  const auto short_folder = read_json_text(R"([3,"F"])", [](const Json& v) {
    return read_project_directory_json(v);
  });
  ASSERT_FALSE(short_folder);
  EXPECT_EQ(short_folder.error().message,
            "invalid length 2, expected struct ProjectDirectory with 3 elements");
  const auto bare_item = read_json_text(R"({"item":"Asset","directory_id":3})", [](const Json& v) {
    return read_item_assignment_json(v);
  });
  ASSERT_FALSE(bare_item);
  const auto unknown_item = read_json_text(R"({"item":{"Folder":1},"directory_id":3})",
                                           [](const Json& v) { return read_item_assignment_json(v); });
  EXPECT_EQ(unknown_item.error().message,
            "unknown variant `Folder`, expected `Asset` or `Composition`");
}

TEST(ProjectJsonTest, WritingRefusesWhatCouldNotBeReadBack) {
  ProjectAssetManagerInner r;
  ProjectAsset a;
  a.id = 2;
  a.metadata = VideoMetadata{1, 1, 1.0, std::numeric_limits<double>::quiet_NaN(), "c", 1, false};
  r.assets.emplace(2, a);
  JsonWriter w;
  EXPECT_EQ(write_asset_registry_json(w, r).error(),
            "non-finite value at .assets.2.metadata.Video.frame_rate");

  ProjectAssetManagerInner bad_path;
  ProjectAsset b;
  b.id = 1;
  b.file_path = std::string("/media/\xFF.mov");
  bad_path.assets.emplace(1, b);
  JsonWriter w2;
  EXPECT_EQ(write_asset_registry_json(w2, bad_path).error(),
            "path contains invalid UTF-8 characters");

}

// A file time beyond 64 bits of nanoseconds (a date far in the future) is
// written as the plain integer and read back exactly, in the text and in
// the value form that content comparisons use.
TEST(ProjectJsonTest, FileTimesBeyond64BitsReadBackExactly) {
  ProjectAssetManagerInner late;
  ProjectAsset c;
  c.id = 1;
  c.name = "late.mov";
  c.metadata = VideoMetadata{2, 2, 1.0, 24.0, "h264", 24, false};
  c.imported_at = "Now";
  c.source_fingerprint = MediaSourceFingerprint{1, static_cast<unsigned __int128>(1) << 70, 2};
  c.proxy_metadata = ProxyArtifactMetadata{"2", "q", MediaSourceFingerprint{3, ~static_cast<unsigned __int128>(0), 4},
                                           std::nullopt};
  late.assets.emplace(1, c);
  late.next_id = 2;
  const std::string text = registry_text(late);
  EXPECT_NE(text.find("\"modified_unix_nanos\":1180591620717411303424"), std::string::npos);
  EXPECT_NE(text.find("\"modified_unix_nanos\":340282366920938463463374607431768211455"), std::string::npos);

  const auto tree = parse_json(text, JsonParseOptions{kProjectJsonWideIntegerKeys});
  ASSERT_TRUE(tree.has_value());
  const auto back = read_asset_registry_json(*tree);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, late);
  const std::string value_text = json_to_text(asset_registry_value(late));
  EXPECT_NE(value_text.find("\"modified_unix_nanos\":1180591620717411303424"), std::string::npos);
  EXPECT_NE(value_text.find("\"modified_unix_nanos\":340282366920938463463374607431768211455"), std::string::npos);
}

}  // namespace
}  // namespace quorble::core
