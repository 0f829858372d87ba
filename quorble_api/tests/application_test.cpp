#include "api/session/application.h"

#include <gtest/gtest.h>

#include <limits>

#include "command/actions/keyframe.h"
#include "command/actions/layer.h"
#include "command/actions/layer_content.h"
#include "api/session/image_size.h"
#include "api/session/project_references.h"
#include "core/components/content/precomposition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "command/actions/property.h"
#include "scratch_folder.h"
#include "session_fixture.h"

namespace quorble::api::session {
namespace {

using test::add_layer;

std::uint32_t create_composition(Application& app, const std::string& name) {
  auto result = app.execute_project_mutation(mutation::CreateComposition{name, {}, std::nullopt});
  EXPECT_TRUE(result);
  return *std::get<outcome::Applied>(*result).summary.created_composition;
}

struct Failing final : command::Command {
  command::CommandResult execute(core::Composition&) override { return command::command_error("refused"); }
  command::CommandResult undo(core::Composition&) override { return {}; }
  std::string_view id() const override { return "Failing"; }
};

command::CommandPtr new_layer(const std::string& name) { return std::make_unique<command::CreateLayerCommand>(name); }

TEST(ApplicationTest, StartsOnOneUntitledComposition) {
  Application app = Application::create();
  EXPECT_EQ(app.composition().name, "Untitled");
  EXPECT_EQ(app.composition().config, core::CompositionConfig{});
  EXPECT_EQ(app.playback.composition, app.session.active_composition);
  EXPECT_EQ(app.session.persistence.change_counter, 1u);
  EXPECT_EQ(app.next_entity_handle, 1u);
}

TEST(ApplicationTest, ReadsPropertiesWithTheirExpressionsApplied) {
  Application app = Application::create();
  auto [comp, history] = app.composition_and_history_mut();
  const core::EntityId layer = comp.create_entity("A");
  comp.ensure_transform_effect(layer);
  comp.set_expression(layer, "opacity", "0.25 * 2");
  EXPECT_FLOAT_EQ(comp.evaluate_at_ctx(core::CompositionContext(comp, 0.0), layer, "opacity", 0.0), 0.5f);
}

TEST(ApplicationTest, SelectingTheActiveCompositionChangesNothing) {
  Application app = Application::create();
  const auto counter = app.session.persistence.change_counter;
  ASSERT_TRUE(app.select_composition(*app.session.active_composition));
  EXPECT_EQ(app.session.persistence.change_counter, counter);
  EXPECT_TRUE(app.playback.events.empty());
  EXPECT_FALSE(app.select_composition(99));
}

TEST(ApplicationTest, SwitchingBackRestoresHistoryAndTime) {
  Application app = Application::create();
  const std::uint32_t a = *app.session.active_composition;
  ASSERT_TRUE(app.execute(new_layer("in a")));
  const std::uint32_t b = create_composition(app, "B");
  ASSERT_EQ(app.session.active_composition, b);
  app.seek(4, 2.5);
  ASSERT_TRUE(app.select_composition(a));
  EXPECT_EQ(app.session.active_history.undo_count(), 1u);
  EXPECT_EQ(app.composition().current_time, 0.0);
  ASSERT_TRUE(app.select_composition(b));
  EXPECT_EQ(app.playback.time, 2.5);
  EXPECT_EQ(app.composition().current_time, 2.5);
  EXPECT_EQ(app.session.active_history.undo_count(), 0u);
  ASSERT_TRUE(app.select_composition(a));
  ASSERT_TRUE(app.session.active_history.undo(app.session.project.compositions.at(a)));
}

TEST(ApplicationTest, OnlyRecordedEditsRaiseTheChangeCounter) {
  Application app = Application::create();
  ASSERT_TRUE(app.execute(new_layer("L")));
  EXPECT_EQ(app.session.persistence.change_counter, 2u);
  EXPECT_TRUE(app.session.persistence.pending_change);
  const core::EntityId layer = app.composition().scene_graph.layer_order.front();
  app.session.persistence.pending_change = false;

  // Setting the value the layer already has is dropped as a no-op.
  const std::optional<core::PropertyValue> opacity = app.composition().get_property_unified(layer, "opacity");
  ASSERT_TRUE(opacity);
  ASSERT_TRUE(app.execute(std::make_unique<command::SetPropertyCommand>(layer, "opacity", *opacity)));
  EXPECT_EQ(app.session.persistence.change_counter, 2u);
  EXPECT_FALSE(app.session.persistence.pending_change);

  EXPECT_FALSE(app.execute(std::make_unique<Failing>()));
  EXPECT_EQ(app.session.persistence.change_counter, 2u);
  EXPECT_EQ(app.session.active_history.undo_count(), 1u);
}

// The first command a fresh document runs records nothing: the document
// stays clean and front ends see no change, whether the session is the
// application's first or one made over an opened project.
TEST(ApplicationTest, AnEditThatRecordsNothingLeavesAFreshDocumentClean) {
  core::Project opened;
  const std::uint32_t id = test::add_composition(opened, "Opened");
  add_layer(opened.compositions.at(id), "L");
  auto over_opened = DocumentSession::new_clean(std::move(opened), id);
  ASSERT_TRUE(over_opened);

  Application fresh = Application::create();
  Application reopened = Application::create();
  reopened.session = std::move(*over_opened);
  for (Application* app : {&fresh, &reopened}) {
    // Nothing to remove: the history drops the command as a no-op.
    ASSERT_TRUE(app->execute(std::make_unique<command::RemoveKeyframeCommand>(core::EntityId::null(), "opacity", 1.0)));
    EXPECT_EQ(app->session.active_history.undo_count(), 0u);
    EXPECT_EQ(app->session.persistence.change_counter, 1u);
    EXPECT_FALSE(app->session.view().dirty);
  }
}

// Code that builds a project keys properties by the paths scripts use, in
// the properties' own units, through the history; a path or value that
// would do nothing is refused rather than ignored.
TEST(ApplicationTest, KeyframesByPathAndTimeUndoAndRefuseWhatTheyCannotKey) {
  Application app = Application::create();
  ASSERT_TRUE(app.execute(new_layer("L")));
  const core::EntityId layer = app.composition().scene_graph.layer_order.front();

  struct Keyed {
    const char* path;
    double time;
    float value;
    const char* stored_as;  // the stack property name the keyframe lands on
    double stored_time;
  };
  // The composition runs at 60 frames per second: 1.004 s snaps to 1 s.
  const Keyed keyed[] = {{"opacity", 1.004, 0.25f, "opacity", 1.0},
                         {"rotation", 2.0, 90.0f, "rotation_z", 2.0},
                         {"LayerTransform.position_x", 0.5, -40.0f, "position_x", 0.5}};
  for (const Keyed& k : keyed) {
    ASSERT_TRUE(app.add_keyframe(layer, k.path, k.time, k.value)) << k.path;
    const auto keyframes = app.composition().get_keyframes(layer, k.stored_as);
    ASSERT_TRUE(keyframes && keyframes->size() == 1u) << k.path;
    EXPECT_EQ(keyframes->front().time, k.stored_time) << k.path;
    EXPECT_EQ(keyframes->front().value, k.value) << k.path;
  }
  // Degrees in, the transform snapshot's radians out.
  const core::CompositionContext ctx(app.composition(), 2.0);
  EXPECT_FLOAT_EQ(core::evaluate_transform_at(ctx, layer, 2.0)->rotation_radians, 1.5707964f);

  const std::size_t recorded = app.session.active_history.undo_count();
  const auto counter = app.session.persistence.change_counter;
  struct Refused {
    core::EntityId layer;
    const char* path;
    double time;
    float value;
    std::string message;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Refused refused[] = {
      {layer, "opactiy", 1.0, 1.0f, "layer has no property 'opactiy'"},
      {layer, "Blur[0].radius", 1.0, 1.0f, "layer has no property 'Blur[0].radius'"},
      {layer, "Content.nonsense", 1.0, 1.0f, "invalid value for property 'Content.nonsense': UnknownProperty"},
      {layer, "opacity", 1.0, nan, "keyframe time and value of 'opacity' must be finite"},
      {layer, "opacity", std::numeric_limits<double>::infinity(), 1.0f,
       "keyframe time and value of 'opacity' must be finite"},
      {core::EntityId(40, 1), "opacity", 1.0, 1.0f, "layer EntityId(40v1) not found in composition 1"},
  };
  for (const Refused& r : refused) {
    auto result = app.add_keyframe(r.layer, r.path, r.time, r.value);
    ASSERT_FALSE(result) << r.path;
    EXPECT_EQ(result.error().text(), r.message);
  }
  EXPECT_EQ(app.session.active_history.undo_count(), recorded);
  EXPECT_EQ(app.session.persistence.change_counter, counter);

  // Each keyframe is one step back.
  for (std::size_t i = 0; i < std::size(keyed); ++i) {
    auto [composition, history] = app.composition_and_history_mut();
    ASSERT_TRUE(history.undo(composition));
  }
  for (const Keyed& k : keyed) EXPECT_FALSE(app.composition().has_keyframes(layer, k.stored_as)) << k.path;
}

command::CommandPtr nest(core::EntityId layer, std::uint32_t composition) {
  core::PrecompositionContent content;
  content.composition_id.set_base(composition);
  return std::make_unique<command::SetContentCommand>(layer, core::Content(std::move(content)));
}

TEST(ApplicationTest, EditsThatWouldNestACompositionInItselfAreTakenBack) {
  Application app = Application::create();
  const std::uint32_t a = *app.session.active_composition;
  const std::uint32_t b = create_composition(app, "B");
  ASSERT_TRUE(app.select_composition(a));
  ASSERT_TRUE(app.execute(new_layer("holder")));
  ASSERT_TRUE(app.execute(nest(app.composition().scene_graph.layer_order.front(), b)));

  ASSERT_TRUE(app.select_composition(b));
  ASSERT_TRUE(app.execute(new_layer("inner")));
  const core::EntityId inner = app.composition().scene_graph.layer_order.front();
  for (const std::uint32_t target : {a, b}) {
    auto refused = app.execute(nest(inner, target));
    ASSERT_FALSE(refused) << target;
    EXPECT_NE(refused.error().text().find("would contain itself"), std::string::npos);
    EXPECT_EQ(app.composition().get_content_raw(inner)->kind(), core::ContentKind::Shape);
    EXPECT_EQ(app.session.active_history.undo_count(), 1u);
    EXPECT_EQ(app.session.active_history.redo_count(), 0u);
  }
  EXPECT_TRUE(validate_project_invariants(app.session.project));
}

TEST(ApplicationTest, SeekClampsIntoTheComposition) {
  Application app = Application::create();
  EXPECT_EQ(app.seek(4, -3.0).current_time, 0.0);
  EXPECT_EQ(app.seek(4, 1e9).current_time, 30.0);
  ASSERT_EQ(app.playback.events.size(), 1u);
  EXPECT_EQ(std::get<event::TimeChanged>(app.playback.events[0]).reason, TimeChangeReason::FacadeSeek);
  EXPECT_EQ(app.seek(4, std::nan("")).current_time, 0.0);
}

TEST(ApplicationTest, SquashFoldsEachScriptRunIntoOneStep) {
  Application app = Application::create();
  const std::uint32_t a = *app.session.active_composition;
  HistoryMap before = app.take_histories();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.execute(new_layer("script " + std::to_string(i))));
  app.squash_detached_histories("Lua Script");
  ASSERT_EQ(app.session.active_history.undo_count(), 1u);
  const auto& entry = static_cast<const command::ContextualCommand&>(*app.session.active_history.undo_entries()[0]);
  const auto* group = command::command_as<command::CommandGroup>(*entry.command);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Lua Script");
  ASSERT_EQ(group->commands.size(), 3u);
  const auto& first = static_cast<const command::ContextualCommand&>(*group->commands[0]);
  EXPECT_EQ(command::command_as<command::CreateLayerCommand>(*first.command)->name, "script 0");

  app.prepend_histories(std::move(before));
  ASSERT_TRUE(app.session.active_history.undo(app.session.project.compositions.at(a)));
  EXPECT_TRUE(app.composition().all_entities().empty());

  // A single entry stays as it was.
  app.take_histories();
  ASSERT_TRUE(app.execute(new_layer("alone")));
  app.squash_detached_histories("Lua Script");
  const auto& alone = static_cast<const command::ContextualCommand&>(*app.session.active_history.undo_entries()[0]);
  EXPECT_NE(command::command_as<command::CreateLayerCommand>(*alone.command), nullptr);
}

TEST(ApplicationTest, PrependKeepsTheNewestHundred) {
  for (const std::size_t older_count : {std::size_t{99}, std::size_t{100}}) {
    Application app = Application::create();
    for (std::size_t i = 0; i < older_count; ++i) {
      ASSERT_TRUE(app.execute(new_layer("old " + std::to_string(i))));
    }
    ASSERT_EQ(app.session.active_history.undo_count(), older_count);
    HistoryMap older = app.take_histories();
    ASSERT_TRUE(app.execute(new_layer("s1")));
    ASSERT_TRUE(app.execute(new_layer("s2")));
    app.squash_detached_histories("Lua Script");
    app.prepend_histories(std::move(older));
    EXPECT_EQ(app.session.active_history.undo_count(), 100u) << older_count;
    const auto& oldest = static_cast<const command::ContextualCommand&>(*app.session.active_history.undo_entries()[0]);
    EXPECT_EQ(command::command_as<command::CreateLayerCommand>(*oldest.command)->name,
              older_count == 100 ? "old 1" : "old 0");
  }
}

TEST(ApplicationTest, EntityHandlesAreStable) {
  Application app = Application::create();
  ASSERT_TRUE(app.execute(new_layer("a")));
  ASSERT_TRUE(app.execute(new_layer("b")));
  app.register_composition_entities();
  const auto order = app.composition().all_entities();
  EXPECT_EQ(app.register_entity_id(order[0].index(), order[0].version()), 1u);
  EXPECT_EQ(app.register_entity_id(order[1].index(), order[1].version()), 2u);
  app.register_composition_entities();
  EXPECT_EQ(app.register_entity_id(order[1].index(), order[1].version()), 2u);
  EXPECT_EQ(app.register_entity_id(40, 1), 3u);
  EXPECT_EQ(app.next_entity_handle, 4u);
}

TEST(ApplicationTest, ResumeState) {
  Application app = Application::create();
  const std::uint32_t a = *app.session.active_composition;
  const std::uint32_t b = create_composition(app, "B");
  app.seek(4, 3.0);
  ASSERT_TRUE(app.sync_project_resume_state());
  EXPECT_EQ(app.session.project.last_opened_composition_id, b);
  EXPECT_EQ(app.session.project.last_opened_time, 3.0);

  ASSERT_TRUE(app.select_composition(a));
  app.session.project.last_opened_composition_id = b;
  app.session.project.last_opened_time = 1e6;
  ASSERT_TRUE(app.restore_project_resume_state());
  EXPECT_EQ(app.session.active_composition, b);
  EXPECT_EQ(app.playback.time, 30.0);

  app.session.project.last_opened_time = -1.0;
  EXPECT_FALSE(app.restore_project_resume_state());
  app.session.project.last_opened_time = 0.0;
  app.session.project.last_opened_composition_id.reset();
  ASSERT_TRUE(app.restore_project_resume_state());
  EXPECT_EQ(app.session.active_composition, a);
}

TEST(ApplicationTest, ProjectStepsKeepPlaybackOnTheActiveComposition) {
  Application app = Application::create();
  const std::uint32_t a = *app.session.active_composition;
  const std::uint32_t b = create_composition(app, "B");
  EXPECT_EQ(app.playback.composition, b);
  const auto counter = app.session.persistence.change_counter;
  auto undone = app.undo_project_mutation();
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->active_composition, a);
  EXPECT_EQ(app.playback.composition, a);
  EXPECT_GT(app.session.persistence.change_counter, counter);
  auto redone = app.redo_project_mutation();
  ASSERT_TRUE(redone);
  EXPECT_EQ(redone->created_composition, b);
  EXPECT_EQ(app.session.active_composition, b);
  EXPECT_EQ(app.playback.composition, b);
}

// The first bytes of a PNG file: its signature and header chunk, which hold
// the size (the codecs read no further to learn it).
std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  const auto be32 = [&out](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  be32(13);
  out += "IHDR";
  be32(width);
  be32(height);
  out += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  be32(0);                                            // checksum
  return out;
}

// Every application reads image sizes for imports and relinks: raster
// files from their header, SVG documents from their stated size.
TEST(ApplicationTest, ImportsAndRelinksImagesWithTheirSize) {
  Application app = Application::create();
  test::ScratchFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"tiny.png", png_header(3, 2), 3, 2},
      {"Drawing.SVG",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="40.5" height="20.4"><rect width="4" height="4"/></svg>)",
       41, 20},
      {"sized.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.2" height="3"/>)", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / c.name;
    test::write_text(path, c.bytes);
    auto imported = app.execute_project_mutation(mutation::ImportAsset{path, std::nullopt, std::nullopt});
    ASSERT_TRUE(imported) << imported.error().display_text();
    const auto* applied = std::get_if<outcome::Applied>(&*imported);
    ASSERT_TRUE(applied && applied->summary.selected_item);
    const std::uint64_t id = *item_asset_id(*applied->summary.selected_item);
    const auto asset = app.session.project.assets->get_asset(id);
    ASSERT_TRUE(asset);
    EXPECT_EQ(std::get<core::ImageMetadata>(asset->metadata), (core::ImageMetadata{c.width, c.height}));

    // The same bytes under another name: the relink finds the same size.
    const auto copy = folder / (std::string("copy-") + c.name);
    test::write_text(copy, c.bytes);
    auto relinked = app.execute_project_mutation(mutation::RelinkAsset{id, copy, std::nullopt, RelinkPolicy::RequireMatch});
    ASSERT_TRUE(relinked) << relinked.error().display_text();
    EXPECT_TRUE(std::holds_alternative<outcome::Applied>(*relinked));
    EXPECT_EQ(app.session.project.assets->get_asset(id)->file_path, std::optional<std::string>(copy.string()));
  }

  // What the codecs cannot read is refused with their reason.
  const auto broken = folder / "broken.png";
  test::write_text(broken, "not an image");
  EXPECT_FALSE(app.execute_project_mutation(mutation::ImportAsset{broken, std::nullopt, std::nullopt}));
  const auto size = read_image_size(broken);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error().rfind("Failed to decode image: ", 0), 0u) << size.error();
  const auto bad_svg = folder / "bad.svg";
  test::write_text(bad_svg, "<svg");
  EXPECT_FALSE(read_image_size(bad_svg));
  EXPECT_FALSE(read_image_size(folder / "missing.png"));
}

}  // namespace
}  // namespace quorble::api::session
