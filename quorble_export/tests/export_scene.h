// Small compositions for the export tests: coloured shapes that move, a
// text and optionally an audio layer over a generated tone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio/wav.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/composition/composition.h"
#include "core/property/address.h"
#include "core/types/keyframe.h"
#include "core/project/asset_registry.h"
#include "export/project.h"

namespace quorble::export_::testing {

inline const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline core::Content rect_content(float w, float h, core::Color fill) {
  core::ShapeContent c;
  c.shape_type = core::Property<core::ShapeType>(core::ShapeType{core::ShapeType::Rect{}});
  c.width = core::Property<float>(w);
  c.height = core::Property<float>(h);
  c.separate_size = core::Property<bool>(true);
  c.fill_color = core::Property<core::ColorValue>(core::ColorValue::make_solid(fill));
  c.stroke_width = core::Property<float>(0.0f);
  return core::Content(c);
}

inline core::Content ellipse_content(float w, float h, core::Color fill) {
  core::ShapeContent c;
  c.shape_type = core::Property<core::ShapeType>(core::ShapeType{core::ShapeType::Circle{}});
  c.width = core::Property<float>(w);
  c.height = core::Property<float>(h);
  c.separate_size = core::Property<bool>(true);
  c.fill_color = core::Property<core::ColorValue>(core::ColorValue::make_solid(fill));
  c.stroke_width = core::Property<float>(0.0f);
  return core::Content(c);
}

// Writes a 16-bit stereo 44.1 kHz sine of `seconds`.
inline void write_sine_wav(const std::filesystem::path& path, double seconds, double hz = 440.0) {
  const std::size_t frames = std::size_t(seconds * 44100);
  std::vector<std::int16_t> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = std::int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * double(i) / 44100.0)));
    samples[2 * i] = samples[2 * i + 1] = v;
  }
  ASSERT_TRUE(audio::write_wav_file(path.string(), samples, 44100, 2));
}

class ExportSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("quorble_export_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A 2-second composition: a red square moving right, a blue ellipse
  // moving down, a white title; an audio layer when `with_audio`.
  core::Project scene(std::uint32_t width, std::uint32_t height, std::uint32_t fps, bool with_audio = false) {
    core::Project project;
    project.assets = core::ProjectAssetManager::create();
    core::Composition& c = project.compositions[1];
    c.id = 1;
    c.config.width = width;
    c.config.height = height;
    c.config.frame_rate = fps;
    c.config.duration = 2.0;
    c.config.msaa_enabled = false;
    c.config.motion_blur_enabled = false;
    c.asset_manager = project.assets;

    const float w = float(width), h = float(height);
    const auto square = c.create_entity("Square");
    c.set_content(square, rect_content(w * 0.2f, w * 0.2f, {0.9f, 0.1f, 0.1f, 1.0f}));
    core::Transform t;
    c.set_transform(square, t);
    position_keyframes(c, square, {-w * 0.3f, 0.0f}, {w * 0.3f, 0.0f});

    const auto ellipse = c.create_entity("Ellipse");
    c.set_content(ellipse, ellipse_content(w * 0.15f, w * 0.1f, {0.1f, 0.3f, 0.95f, 1.0f}));
    c.set_transform(ellipse, t);
    position_keyframes(c, ellipse, {0.0f, -h * 0.3f}, {0.0f, h * 0.3f});

    if (std::filesystem::is_regular_file(kFont)) {
      core::TextContent text;
      text.text = core::Property<std::string>(std::string("Quorble"));
      text.font_path = core::Property<std::string>(kFont);
      text.font_size = core::Property<float>(h * 0.12f);
      text.fill_color = core::Property<core::ColorValue>(core::ColorValue::make_solid({1, 1, 1, 1}));
      const auto title = c.create_entity("Title");
      c.set_content(title, core::Content(text));
      core::Transform tt;
      tt.position_y = h * 0.3f;
      c.set_transform(title, tt);
    }

    if (with_audio) {
      const auto wav = dir_ / "tone.wav";
      write_sine_wav(wav, 2.0);
      core::ProjectAsset asset;
      asset.id = 9;
      asset.file_path = wav.string();
      asset.metadata = core::AudioMetadata{2.0, 44100, 2};
      project.assets->insert(asset);
      core::AudioContent a;
      a.asset_id = core::Property<std::string>(std::string("9"));
      const auto layer = c.create_entity("Tone");
      c.set_content(layer, core::Content(a));
    }
    return project;
  }

  static void position_keyframes(core::Composition& c, core::EntityId layer, std::array<float, 2> from,
                                 std::array<float, 2> to) {
    const auto set = [&](const char* name, float a, float b) {
      const auto address = core::require_property_address(layer, name, std::nullopt);
      core::Keyframe k;
      k.value = a;
      c.apply_keyframe_address_internal(address, k);
      k.time = 2.0;
      k.value = b;
      c.apply_keyframe_address_internal(address, k);
    };
    set("position_x", from[0], to[0]);
    set("position_y", from[1], to[1]);
  }

  std::filesystem::path dir_;
};

}  // namespace quorble::export_::testing
