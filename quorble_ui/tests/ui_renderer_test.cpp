// The renderer's scheduling without a window: a headless GPU context
// (lavapipe) and events pushed straight into the glue.
#include "ui/renderer/ui_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "render/gpu_context.h"

namespace quorble::ui::renderer {
namespace {

struct Headless {
  Headless() {
    auto made = render::GpuContext::create_headless(64, 48, {.validation = true});
    if (!made) {
      error = made.error();
      return;
    }
    gpu = *made;
    auto texture = gpu->device.create_texture({.label = "UI Test Target",
                                               .size = {64, 48, 1},
                                               .format = render::gpu::TextureFormat::Rgba8Unorm,
                                               .usage = render::gpu::TextureUsage::RenderAttachment});
    auto r = UiRenderer::create(gpu->device, gpu->queue, render::gpu::TextureFormat::Rgba8Unorm, FontFiles{}, {});
    if (!texture || !r) {
      error = "set-up failed";
      return;
    }
    target = *texture;
    ui = std::move(*r);
  }
  void frame() {
    ui->begin_frame(64, 48, 1.0f, 1.0 / 60.0);
    auto encoder = gpu->device.create_command_encoder("Test");
    auto drawn = ui->end_frame_and_draw(gpu->queue, *encoder, *target.create_view());
    if (!drawn) error = drawn.error();
    (void)gpu->queue.submit(*encoder->finish());
    (void)gpu->device.poll(render::gpu::PollMode::Wait);
  }
  std::string error;
  std::shared_ptr<render::GpuContext> gpu;
  render::gpu::Texture target;
  std::unique_ptr<UiRenderer> ui;
};

TEST(UiRendererRepaint, IdleFramesWaitAndInputOrAccessibilityRequestsRepaintAtOnce) {
  Headless h;
  ASSERT_EQ(h.error, "");
  EXPECT_EQ(h.ui->repaint_delay(), std::chrono::nanoseconds{0});  // the first frame is drawn at once
  h.frame();
  ASSERT_EQ(h.error, "");
  EXPECT_EQ(h.ui->repaint_delay(), UiRenderer::kNoRepaint);

  // A deactivated bridge changes nothing on screen.
  h.ui->handle_accessibility_event(UiRenderer::AccessibilityEvent::BridgeDeactivated);
  EXPECT_EQ(h.ui->repaint_delay(), UiRenderer::kNoRepaint);

  std::vector<std::string> dropped;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 5;
  motion.motion.y = 5;
  h.ui->handle_event(motion, dropped);
  EXPECT_EQ(h.ui->repaint_delay(), std::chrono::nanoseconds{0});
  h.frame();
  EXPECT_EQ(h.ui->repaint_delay(), UiRenderer::kNoRepaint);

  h.ui->handle_accessibility_event(UiRenderer::AccessibilityEvent::ActionRequested, "Focus");
  EXPECT_EQ(h.ui->repaint_delay(), std::chrono::nanoseconds{0});
  ASSERT_EQ(h.ui->event_log().events().size(), 1u);
  EXPECT_EQ(h.ui->event_log().events()[0].kind, toolkit::InputKind::AccessibilityAction);
  EXPECT_EQ(h.ui->event_log().events()[0].text, "Focus");

  // A held button keeps frames coming.
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 5;
  press.button.y = 5;
  h.ui->handle_event(press, dropped);
  h.frame();
  EXPECT_EQ(h.ui->repaint_delay(), std::chrono::nanoseconds{0});
  h.frame();
  EXPECT_EQ(h.ui->repaint_delay(), std::chrono::nanoseconds{0});
  const auto messages = h.gpu->instance.take_validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
}  // namespace quorble::ui::renderer

namespace quorble::ui::renderer {
namespace {

// Drops of any kind are the editor's business: a file's path is collected,
// dropped text and the drop's begin and end notices are taken (and SDL's
// copy of the text freed) without reaching the toolkit.
TEST(UiRendererDrops, DropEventsAreConsumedAndOnlyFilesAreCollected) {
  Headless h;
  ASSERT_EQ(h.error, "");
  std::vector<std::string> dropped;
  const struct {
    Uint32 type;
    const char* payload;
  } cases[] = {{SDL_DROPBEGIN, nullptr}, {SDL_DROPTEXT, "some text"}, {SDL_DROPFILE, "/tmp/a.png"},
               {SDL_DROPCOMPLETE, nullptr}};
  for (const auto& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    e.drop.file = c.payload ? SDL_strdup(c.payload) : nullptr;
    EXPECT_TRUE(h.ui->handle_event(e, dropped)) << c.type;
  }
  EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/a.png"});
  EXPECT_TRUE(h.ui->event_log().events().empty());
}

}  // namespace
}  // namespace quorble::ui::renderer
