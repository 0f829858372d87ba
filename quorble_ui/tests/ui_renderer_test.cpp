// The renderer's scheduling without a window: a headless GPU context
// (lavapipe) and events pushed straight into the glue.
#include "ui/renderer/ui_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "render/gpu_context.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/window_layers.h"
#include "ui/utils/pointer_ownership.h"

namespace quorble::ui::renderer {
namespace {

struct Headless {
  explicit Headless(uint32_t width = 64, uint32_t height = 48) : width(width), height(height) {
    auto made = render::GpuContext::create_headless(width, height, {.validation = true});
    if (!made) {
      error = made.error();
      return;
    }
    gpu = *made;
    auto texture = gpu->device.create_texture({.label = "UI Test Target",
                                               .size = {width, height, 1},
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
  void frame(const std::function<void()>& build = [] {}) {
    ui->begin_frame(static_cast<float>(width), static_cast<float>(height), 1.0f, 1.0 / 60.0);
    build();
    auto encoder = gpu->device.create_command_encoder("Test");
    auto drawn = ui->end_frame_and_draw(gpu->queue, *encoder, *target.create_view());
    if (!drawn) error = drawn.error();
    (void)gpu->queue.submit(*encoder->finish());
    (void)gpu->device.poll(render::gpu::PollMode::Wait);
  }
  uint32_t width;
  uint32_t height;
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

namespace quorble::ui::renderer {
namespace {

using toolkit::LayerId;
using toolkit::LayerOrder;

constexpr LayerId kPanel{LayerOrder::Background, 1};

// The toolkit's popups and modals are known to the layers the frame after
// they are shown, like the areas panels register; a modal's backdrop takes
// the pointer from the panel behind it until the modal closes.
TEST(UiRendererLayers, ToolkitPopupsAndModalsJoinTheLayers) {
  Headless h(240, 160);
  ASSERT_EQ(h.error, "");
  std::optional<LayerId> menu;
  std::optional<LayerId> modal;
  bool menu_open = true;
  bool modal_open = false;
  bool modal_shown = false;
  std::optional<LayerId> top_on_menu, top_off_menu, top_on_panel;
  bool backdrop = false;
  const auto build = [&] {
    toolkit::Layers& layers = h.ui->toolkit().layers();
    top_on_menu = layers.topmost_at(40, 40);
    top_off_menu = layers.topmost_at(200, 140);
    top_on_panel = layers.topmost_at(5, 150);
    backdrop = layers.modal_open();
    layers.cover(kPanel, {0, 0, 240, 160});
    ImGui::PushID(7);
    if (menu_open) {
      if (!ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
      ImGui::SetNextWindowPos(ImVec2(20, 20));
      ImGui::SetNextWindowSize(ImVec2(60, 40));
      if (ImGui::BeginPopup("menu")) {
        menu = toolkit::current_window_layer();
        ImGui::EndPopup();
      }
    }
    if (modal_open && !modal_shown) {
      ImGui::OpenPopup("modal");
      modal_shown = true;
    }
    ImGui::SetNextWindowPos(ImVec2(120, 60));
    ImGui::SetNextWindowSize(ImVec2(100, 60));
    if (ImGui::BeginPopupModal("modal", nullptr, ImGuiWindowFlags_NoTitleBar)) {
      modal = toolkit::current_window_layer();
      if (!modal_open) ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    ImGui::PopID();
  };
  for (int i = 0; i < 3; ++i) h.frame(build);
  ASSERT_EQ(h.error, "");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->order, LayerOrder::Popup);
  EXPECT_EQ(top_on_menu, menu);
  EXPECT_EQ(top_off_menu, kPanel);
  EXPECT_FALSE(backdrop);

  // Opening the modal closes the menu (the popup stack starts again from
  // the top), and its backdrop covers the whole window.
  menu_open = false;
  modal_open = true;
  for (int i = 0; i < 3; ++i) h.frame(build);
  ASSERT_TRUE(modal);
  EXPECT_EQ(modal->order, LayerOrder::Popup);
  EXPECT_NE(modal, menu);
  EXPECT_TRUE(backdrop);
  EXPECT_EQ(top_on_panel, modal);
  EXPECT_EQ(top_off_menu, modal);

  modal_open = false;
  for (int i = 0; i < 3; ++i) h.frame(build);
  EXPECT_FALSE(backdrop);
  EXPECT_EQ(top_on_panel, kPanel);
  const auto messages = h.gpu->instance.take_validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
}  // namespace quorble::ui::renderer

namespace quorble::ui::renderer {
namespace {

SDL_Event pointer_event(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else if (type == SDL_WINDOWEVENT) {
    e.window.event = SDL_WINDOWEVENT_LEAVE;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// A region owns the pointer when its layer is the topmost one under it; a
// popup over a panel takes it from the panel's widgets. Without a known
// position a held press's origin counts; with nothing known, every region
// owns it.
TEST(PointerOwnership, TheTopmostLayerUnderThePointerOwnsIt) {
  Headless h(240, 160);
  ASSERT_EQ(h.error, "");
  std::optional<LayerId> menu;
  struct Seen {
    bool panel = false;
    bool menu = false;
    bool panel_widget = false;
  } seen;
  const auto build = [&] {
    toolkit::Context& ctx = h.ui->toolkit();
    ctx.layers().cover(kPanel, {0, 0, 240, 160});
    ctx.interaction().set_layer(kPanel);
    const toolkit::Response r = ctx.interaction().interact({0, 0, 240, 160}, 0x51);
    seen.panel = utils::ui_owns_pointer(ctx, kPanel);
    seen.panel_widget = utils::response_owns_pointer(ctx, r);
    seen.menu = menu && utils::ui_owns_pointer(ctx, *menu);
    ImGui::PushID(7);
    if (!ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    ImGui::SetNextWindowSize(ImVec2(60, 40));
    if (ImGui::BeginPopup("menu")) {
      menu = toolkit::current_window_layer();
      ImGui::EndPopup();
    }
    ImGui::PopID();
  };
  for (int i = 0; i < 3; ++i) h.frame(build);
  ASSERT_EQ(h.error, "");
  ASSERT_TRUE(menu);
  // No pointer yet.
  EXPECT_TRUE(seen.panel);
  EXPECT_TRUE(seen.menu);

  std::vector<std::string> dropped;
  struct Step {
    const char* name;
    SDL_Event event;
    Seen expected;
  };
  const Step steps[] = {
      {"over the menu", pointer_event(SDL_MOUSEMOTION, 40, 40), {false, true, false}},
      {"over the panel", pointer_event(SDL_MOUSEMOTION, 200, 140), {true, false, true}},
      // Pressed over the panel, then the pointer leaves the window: the
      // press's origin stands in for the position.
      {"press on the panel", pointer_event(SDL_MOUSEBUTTONDOWN, 200, 140), {true, false, true}},
      {"left the window, held", pointer_event(SDL_WINDOWEVENT, 0, 0), {true, false, true}},
  };
  for (const Step& s : steps) {
    h.ui->handle_event(s.event, dropped);
    h.frame(build);
    EXPECT_EQ(seen.panel, s.expected.panel) << s.name;
    EXPECT_EQ(seen.menu, s.expected.menu) << s.name;
    EXPECT_EQ(seen.panel_widget, s.expected.panel_widget) << s.name;
  }
}

}  // namespace
}  // namespace quorble::ui::renderer

namespace quorble::ui::renderer {
namespace {

using theme::FontFamily;
using theme::TextStyle;

// Each text style draws with a font baked at its own size; a size no style
// has is drawn scaled for one frame and baked before the next.
TEST(UiRendererText, TextStylesHaveTheirOwnFontsAndNewSizesAreBakedBetweenFrames) {
  Headless h;
  ASSERT_EQ(h.error, "");
  toolkit::Context& ctx = h.ui->toolkit();
  struct Case {
    TextStyle style;
    float size;
  };
  const Case cases[] = {
      {TextStyle::Small, 11.5f}, {TextStyle::Body, 12.5f}, {TextStyle::Button, 12.5f},
      {TextStyle::Monospace, 12.5f}, {TextStyle::Heading, 14.0f}};
  for (const Case& c : cases) {
    const ImFont* font = toolkit::text_style_font(ctx, c.style);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, c.size) << static_cast<int>(c.style);
  }
  EXPECT_NE(toolkit::text_style_font(ctx, TextStyle::Monospace), toolkit::text_style_font(ctx, TextStyle::Body));
  EXPECT_FALSE(toolkit::fonts_requested(ctx));

  float first = 0.0f;
  float second = 0.0f;
  float body = 0.0f;
  h.frame([&] { first = toolkit::font_for_size(ctx, 20.0f)->FontSize; });
  h.frame([&] {
    second = toolkit::font_for_size(ctx, 20.0f)->FontSize;
    body = ImGui::GetFontSize();
  });
  ASSERT_EQ(h.error, "");
  EXPECT_FLOAT_EQ(first, 14.0f);  // the nearest baked size, this frame
  EXPECT_FLOAT_EQ(second, 20.0f);
  EXPECT_FLOAT_EQ(body, 12.5f);  // unstyled text stays body text
  EXPECT_FALSE(toolkit::fonts_requested(ctx));
}

// A frame asking for more sizes than the atlas holds bakes up to the limit
// once; the sizes left out are drawn scaled and never asked for again, so
// frames after it bake nothing.
TEST(UiRendererText, SizesBeyondTheLimitDoNotBakeEveryFrame) {
  Headless h;
  ASSERT_EQ(h.error, "");
  toolkit::Context& ctx = h.ui->toolkit();
  bool requested = false;
  const auto build = [&] {
    for (int i = 0; i < 30; ++i) toolkit::font_for_size(ctx, 30.0f + static_cast<float>(i));
    requested = toolkit::fonts_requested(ctx);
  };
  h.frame(build);
  EXPECT_TRUE(requested);
  EXPECT_FALSE(toolkit::fonts_requested(ctx));
  EXPECT_EQ(toolkit::baked_fonts(ctx).size(), toolkit::kMaxBakedFonts);
  h.frame(build);
  EXPECT_FALSE(requested);
  EXPECT_EQ(toolkit::baked_fonts(ctx).size(), toolkit::kMaxBakedFonts);
  ASSERT_EQ(h.error, "");
}

}  // namespace
}  // namespace quorble::ui::renderer

namespace quorble::ui::renderer {
namespace {

// An accessibility action names a widget; the renderer hands it to that
// widget in the next frame: a click as a synthesised click, focus as the
// focus. Each arrives once, and a click for a widget that is not drawn is
// not kept for later.
TEST(UiRendererAccessibility, ActionsReachTheWidgetTheyName) {
  Headless h;
  ASSERT_EQ(h.error, "");
  const toolkit::WidgetId ok = toolkit::make_id(0, 0xA1);
  const toolkit::WidgetId name = toolkit::make_id(0, 0xA2);
  const toolkit::WidgetId hidden = toolkit::make_id(0, 0xA3);
  bool draw_hidden = false;
  toolkit::Response r_ok, r_name, r_hidden;
  size_t nodes = 0;
  const auto build = [&] {
    toolkit::Context& ctx = h.ui->toolkit();
    nodes = ctx.accessibility().nodes().size();
    r_ok = ctx.interaction().interact({0, 0, 20, 10}, ok);
    ctx.accessibility().add({.id = ok, .role = toolkit::AccessRole::Button, .label = "OK"});
    r_name = ctx.interaction().interact({0, 20, 60, 30}, name);
    ctx.accessibility().add({.id = name, .role = toolkit::AccessRole::TextInput, .label = "Name"});
    r_hidden = {};
    if (draw_hidden) r_hidden = ctx.interaction().interact({0, 40, 20, 50}, hidden);
  };
  h.frame(build);
  EXPECT_FALSE(r_ok.clicked);
  h.ui->handle_accessibility_event(UiRenderer::AccessibilityEvent::ActionRequested, "Click", ok);
  h.ui->handle_accessibility_event(UiRenderer::AccessibilityEvent::ActionRequested, "Focus", name);
  h.ui->handle_accessibility_event(UiRenderer::AccessibilityEvent::ActionRequested, "Click", hidden);
  h.frame(build);
  ASSERT_EQ(h.error, "");
  EXPECT_EQ(nodes, 0u);  // the tree is the frame's own
  EXPECT_TRUE(r_ok.clicked);
  EXPECT_FALSE(r_name.clicked);
  EXPECT_TRUE(r_name.has_focus);
  EXPECT_FALSE(r_ok.has_focus);
  for (const toolkit::InputEvent& e : h.ui->event_log().events()) {
    EXPECT_NE(e.kind, toolkit::InputKind::AccessibilityAction);
  }

  draw_hidden = true;
  h.frame(build);
  EXPECT_FALSE(r_ok.clicked);
  EXPECT_FALSE(r_hidden.clicked);
  EXPECT_TRUE(r_name.has_focus);
}

}  // namespace
}  // namespace quorble::ui::renderer
