#include "app/sample_project.h"

#include "api/project/saving.h"
#include "api/session/application.h"
#include "app/error_text.h"
#include "command/actions/effect.h"
#include "command/actions/layer.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/composition/composition.h"

namespace quorble::app {

namespace {

constexpr double kDuration = 6.0;

struct Key {
  const char* path;
  double time;
  float value;
};

core::ShapeContent shape(core::ShapeType type, float width, float height, core::Color fill) {
  core::ShapeContent content;
  content.shape_type = core::Property<core::ShapeType>(type);
  content.width = core::Property<float>(width);
  content.height = core::Property<float>(height);
  content.separate_size = core::Property<bool>(true);
  content.fill_color = core::Property<core::ColorValue>(core::ColorValue::make_solid(fill));
  return content;
}

}  // namespace

tl::expected<core::Project, std::string> build_sample_project() {
  auto app = api::session::Application::create();
  {
    auto [composition, history] = app.composition_and_history_mut();
    (void)history;
    composition.name = "Sample";
    composition.config.width = 1280;
    composition.config.height = 720;
    composition.config.frame_rate = 30;
    composition.config.duration = kDuration;
  }
  // Bottom first: each new layer goes on top.
  const auto add_layer = [&](const char* name, core::Content content,
                             std::initializer_list<Key> keys) -> tl::expected<core::EntityId, std::string> {
    auto command = std::make_unique<command::CreateLayerCommand>(name);
    command->content = std::move(content);
    command->duration = kDuration;
    auto* created = command.get();
    if (auto done = app.execute(std::move(command)); !done) return tl::unexpected(error_text(done.error()));
    if (!created->entity_id) return tl::unexpected(std::string("layer was not created: ") + name);
    const core::EntityId layer = *created->entity_id;
    for (const Key& key : keys) {
      if (auto keyed = app.add_keyframe(layer, key.path, key.time, key.value); !keyed) {
        return tl::unexpected(error_text(keyed.error()));
      }
    }
    return layer;
  };

  auto background = add_layer("Background",
                              core::Content(shape(core::ShapeType{core::ShapeType::Rect{}}, 1280, 720,
                                                  core::Color{0.09f, 0.11f, 0.20f, 1.0f})),
                              {});
  if (!background) return tl::unexpected(background.error());
  auto blurred = add_layer("Soft Glow",
                           core::Content(shape(core::ShapeType{core::ShapeType::Circle{}}, 420, 420,
                                               core::Color{0.95f, 0.30f, 0.55f, 1.0f})),
                           {{"LayerTransform.position_x", 0.0, 260.0f},
                            {"LayerTransform.position_y", 0.0, -80.0f},
                            {"LayerTransform.position_y", 3.0, 80.0f},
                            {"LayerTransform.position_y", kDuration, -80.0f}});
  if (!blurred) return tl::unexpected(blurred.error());
  core::BlurEffect blur;
  blur.radius = core::Property<float>(24.0f);
  if (auto done = app.execute(std::make_unique<command::AddEffectCommand>(*blurred, core::Effect(std::move(blur))));
      !done) {
    return tl::unexpected(error_text(done.error()));
  }
  auto ball = add_layer("Orange Ball",
                        core::Content(shape(core::ShapeType{core::ShapeType::Circle{}}, 160, 160,
                                            core::Color{1.0f, 0.60f, 0.15f, 1.0f})),
                        {{"LayerTransform.position_x", 0.0, -420.0f},
                         {"LayerTransform.position_x", 3.0, 420.0f},
                         {"LayerTransform.position_x", kDuration, -420.0f},
                         {"LayerTransform.position_y", 0.0, 150.0f},
                         {"LayerTransform.position_y", 3.0, 150.0f},
                         {"LayerTransform.position_y", kDuration, 150.0f}});
  if (!ball) return tl::unexpected(ball.error());
  auto star = add_layer("Spinning Star",
                        core::Content(shape(core::ShapeType{core::ShapeType::Star{5, 0.45f}}, 200, 200,
                                            core::Color{0.25f, 0.85f, 0.75f, 1.0f})),
                        {{"LayerTransform.position_x", 0.0, -300.0f},
                         {"LayerTransform.position_y", 0.0, -170.0f},
                         {"rotation", 0.0, 0.0f},
                         {"rotation", kDuration, 360.0f}});
  if (!star) return tl::unexpected(star.error());
  core::TextContent text;
  text.text = core::Property<std::string>(std::string("Quorble"));
  text.font_size = core::Property<float>(120.0f);
  text.bold = core::Property<bool>(true);
  auto title = add_layer("Title", core::Content(std::move(text)),
                         {{"LayerTransform.position_x", 0.0, -230.0f},
                          {"LayerTransform.position_y", 0.0, -40.0f},
                          {"opacity", 0.0, 0.0f},
                          {"opacity", 1.0, 1.0f}});
  if (!title) return tl::unexpected(title.error());

  return std::move(app.session.project);
}

tl::expected<void, std::string> write_sample_project(const std::filesystem::path& path) {
  auto project = build_sample_project();
  if (!project) return tl::unexpected(project.error());
  if (auto saved = api::project::save_project(*project, path); !saved) {
    return tl::unexpected(saved.error().display_text());
  }
  return {};
}

}  // namespace quorble::app
