#include "export/coordinator/coordinator.h"

#include <stb_image.h>

#include "api/session/application.h"
#include "command/actions/layer.h"
#include "export/capabilities.h"
#include "export_scene.h"

namespace quorble::export_::testing {
namespace {

using coordinator::ExportCoordinator;
using coordinator::ExportOutcome;
using coordinator::ExportRequest;

std::vector<ExportProgress> drain(const std::shared_ptr<coordinator::ProgressChannel>& channel) {
  channel->close();
  std::vector<ExportProgress> out;
  while (auto p = channel->pop()) out.push_back(std::move(*p));
  return out;
}

class CoordinatorTest : public ExportSceneTest {
 protected:
  std::shared_ptr<ExportRequest> png_request(const core::Project& project, std::uint32_t frames,
                                             std::filesystem::path out, std::string prefix = "shot") {
    ExportJobConfig config;
    config.target = PngSequenceTarget{std::move(out), std::move(prefix)};
    config.width = 96;
    config.height = 54;
    config.frames_per_second = 30;
    config.frame_count = frames;
    const auto revision = project_content_revision(project);
    EXPECT_TRUE(revision);
    return std::make_shared<ExportRequest>(ExportRequest::make(revision.value_or(0), 1, config));
  }
  std::shared_ptr<coordinator::ProgressChannel> channel() { return std::make_shared<coordinator::ProgressChannel>(64); }
  FfmpegCapabilities no_ffmpeg_;
};

TEST_F(CoordinatorTest, PngSequencePublishesEveryFrameAndReportsEachStep) {
  auto project = scene(96, 54, 30);
  const auto out = dir_ / "frames";
  auto request = png_request(project, 3, out);
  request->start_frame = 30;
  auto progress = channel();
  const auto outcome = ExportCoordinator::run(std::move(project), request, progress, no_ffmpeg_);
  const auto* done = std::get_if<ExportOutcome::Completed>(&outcome.value);
  ASSERT_TRUE(done) << (std::holds_alternative<ExportOutcome::Failed>(outcome.value)
                            ? std::get<ExportOutcome::Failed>(outcome.value).error.debug_text()
                            : "not completed");
  // Indices from 0 whatever the start frame.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{"shot_00000.png", "shot_00001.png", "shot_00002.png"}));
  EXPECT_EQ(done->artifact.published.size(), 3u);
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load((out / "shot_00001.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 54);
  stbi_image_free(pixels);

  const auto messages = drain(progress);
  std::vector<std::pair<int, std::uint64_t>> steps;
  for (const auto& m : messages) {
    steps.emplace_back(m.stage, m.completed);
    EXPECT_EQ(m.total, 7u);
    EXPECT_EQ(m.job_id, request->job_id);
  }
  const std::vector<std::pair<int, std::uint64_t>> want = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                                                           {3, 3}, {6, 5}, {7, 6}, {8, 7}};
  EXPECT_EQ(steps, want);
  EXPECT_EQ(messages.back().status, 2);
  EXPECT_EQ(messages.back().message_key, "export.progress.finished");
}

TEST_F(CoordinatorTest, CancelledBeforeTheRunLeavesNoTrace) {
  auto project = scene(96, 54, 30);
  auto request = png_request(project, 2, dir_ / "never");
  request->cancel->store(true);
  auto progress = channel();
  const auto outcome = ExportCoordinator::run(std::move(project), request, progress, no_ffmpeg_);
  EXPECT_TRUE(std::holds_alternative<ExportOutcome::Cancelled>(outcome.value));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "never"));
  const auto messages = drain(progress);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().status, 4);
  EXPECT_EQ(messages.back().stage, 9);
  EXPECT_EQ(messages.back().message_key, "export.cancelled");
}

TEST_F(CoordinatorTest, AnEditedProjectFailsWithBothRevisions) {
  auto project = scene(96, 54, 30);
  auto request = png_request(project, 2, dir_ / "out");
  project.compositions[1].create_entity("Late Edit");
  const auto outcome = ExportCoordinator::run(std::move(project), request, nullptr, no_ffmpeg_);
  const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.code.value, "export.document_changed");
  EXPECT_EQ(failed->error.retryability, api::diagnostics::Retryability::RetryAfterUserAction);
  EXPECT_EQ(failed->error.context_value("expected_revision"), std::to_string(request->expected_revision));
  EXPECT_FALSE(failed->error.context_value("actual_revision").empty());
}

// A project built through the facade alone, as a script or a test builds
// one, exports with the revision the facade reports; the same request is
// refused once a later edit has changed the document.
TEST_F(CoordinatorTest, TheFacadesRevisionIsTheOneAnExportChecks) {
  api::session::Application app = api::session::Application::create();
  auto create = std::make_unique<command::CreateLayerCommand>("Box");
  create->content = rect_content(400.0f, 300.0f, core::Color{1.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_TRUE(app.execute(std::move(create)));
  const core::EntityId box = app.composition().scene_graph.layer_order.front();
  ASSERT_TRUE(app.add_keyframe(box, "opacity", 0.0, 0.0f));
  ASSERT_TRUE(app.add_keyframe(box, "opacity", 1.0, 1.0f));

  const std::uint32_t composition = *app.session.active_composition;
  const auto request = [&](std::uint64_t revision, const char* folder) {
    ExportJobConfig config;
    config.target = PngSequenceTarget{dir_ / folder, "shot"};
    config.width = 96;
    config.height = 54;
    config.frames_per_second = 30;
    config.frame_count = 1;
    return std::make_shared<ExportRequest>(ExportRequest::make(revision, composition, config));
  };
  const auto before_edit = app.document_content_revision();
  ASSERT_TRUE(before_edit);
  const auto done =
      ExportCoordinator::run(app.session.project.detached_clone(), request(*before_edit, "a"), nullptr, no_ffmpeg_);
  EXPECT_TRUE(std::holds_alternative<ExportOutcome::Completed>(done.value));

  ASSERT_TRUE(app.add_keyframe(box, "rotation", 0.5, 45.0f));
  const auto stale =
      ExportCoordinator::run(app.session.project.detached_clone(), request(*before_edit, "b"), nullptr, no_ffmpeg_);
  const auto* failed = std::get_if<ExportOutcome::Failed>(&stale.value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.code.value, "export.document_changed");
  const auto after_edit = app.document_content_revision();
  ASSERT_TRUE(after_edit);
  const auto fresh =
      ExportCoordinator::run(app.session.project.detached_clone(), request(*after_edit, "c"), nullptr, no_ffmpeg_);
  EXPECT_TRUE(std::holds_alternative<ExportOutcome::Completed>(fresh.value));
}

TEST_F(CoordinatorTest, AZeroJobTimeOutFailsAtStagingWithItsOwnMessage) {
  auto project = scene(96, 54, 30);
  auto request = png_request(project, 2, dir_ / "out");
  request->job_timeout = std::chrono::seconds(0);
  auto progress = channel();
  const auto outcome = ExportCoordinator::run(std::move(project), request, progress, no_ffmpeg_);
  const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.code.value, "export.timeout");
  // Its own message, not the generic error template waiting for an error.
  EXPECT_EQ(failed->error.message_key, "export.timeout");
  EXPECT_EQ(failed->error.message_args->at("stage"), "staging");
  EXPECT_EQ(failed->error.context_value("stage"), "staging");
  EXPECT_EQ(failed->error.context_value("job_id"), std::to_string(request->job_id));
  const auto messages = drain(progress);
  ASSERT_TRUE(messages.back().error);
  EXPECT_EQ(messages.back().error->message_key, "export.timeout");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));
}

TEST_F(CoordinatorTest, AnAssetImportedAfterTheRequestAlsoChangesTheDocument) {
  auto project = scene(96, 54, 30);
  auto request = png_request(project, 2, dir_ / "out");
  core::ProjectAsset asset;
  asset.id = 77;
  asset.name = "late.wav";
  asset.file_path = (dir_ / "late.wav").string();
  asset.metadata = core::AudioMetadata{1.0, 44100, 2};
  project.assets->insert(asset);
  const auto outcome = ExportCoordinator::run(std::move(project), request, nullptr, no_ffmpeg_);
  const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.code.value, "export.document_changed");
}

TEST_F(CoordinatorTest, ExistingDestinationIsRefusedBeforeAnythingMoves) {
  auto project = scene(96, 54, 30);
  const auto out = dir_ / "out";
  std::filesystem::create_directories(out);
  auto request = png_request(project, 2, out);
  request->fail_if_exists = true;
  std::ofstream(out / "shot_00001.png") << "mine";
  const auto outcome = ExportCoordinator::run(std::move(project), request, nullptr, no_ffmpeg_);
  const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.code.value, "export.validation.destination_exists");
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::filesystem::path>{"shot_00001.png"});
}

TEST_F(CoordinatorTest, StageFailuresCarryTheirContext) {
  auto request = ExportRequest::make(1, 3, {});
  request.attempt = 2;
  const auto e = coordinator::stage_failure("export.staging_failed", request, "staging", ExportError("disk full"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code.value, "export.staging_failed");
  EXPECT_EQ(e->message_key, "export.staging_failed");
  EXPECT_EQ(e->retryability, api::diagnostics::Retryability::Retryable);
  ASSERT_EQ(e->actions().size(), 1u);
  EXPECT_EQ(e->actions()[0].value, "retry_export");
  EXPECT_EQ(e->context_value("attempt"), "2");
  EXPECT_EQ(e->sources(), std::vector<std::string>{"disk full"});
  EXPECT_FALSE(coordinator::stage_failure("export.encoder_failed", request, "encode", cancelled_error()));
  coordinator::ExportPlan plan;
  plan.composition_id = 3;
  plan.frames_per_second = 60;
  plan.target = coordinator::PlanVideo{};
  const auto f = coordinator::stage_failure_for_plan("export.render_failed", request, plan, "render_frames", 30u,
                                                     ExportError("x"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->context_value("time"), "0.5");
  EXPECT_EQ(f->context_value("frame"), "30");
  EXPECT_EQ(f->context_value("backend"), "Ffmpeg");
  EXPECT_EQ(f->context_value("composition_id"), "3");
}

TEST(ProgressReporterTest, AFullChannelDelaysTheTerminalMessageBriefly) {
  auto channel = std::make_shared<coordinator::ProgressChannel>(1);
  coordinator::ProgressReporter reporter(channel, 5, 7);
  reporter.running(3, 100, "export.progress.rendering_frame");
  EXPECT_EQ(reporter.current(), 7u);
  const auto start = std::chrono::steady_clock::now();
  reporter.finish(ExportOutcome{ExportOutcome::Cancelled{}});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(channel->size(), 1u);
  reporter.running(3, 1, "late");
  EXPECT_EQ(channel->size(), 1u);
}

TEST(ProgressReporterTest, AbandonedJobsCarryTheReason) {
  auto channel = std::make_shared<coordinator::ProgressChannel>(4);
  coordinator::ProgressReporter reporter(channel, 5, 7);
  reporter.finish(ExportOutcome{ExportOutcome::Abandoned{"boom"}});
  channel->close();
  const auto m = channel->pop();
  ASSERT_TRUE(m && m->error);
  EXPECT_EQ(m->status, 5);
  EXPECT_EQ(m->stage, 11);
  EXPECT_EQ(m->error->code.value, "export.worker_abandoned");
  EXPECT_EQ(m->error->context_value("reason"), "boom");
}

}  // namespace
}  // namespace quorble::export_::testing
