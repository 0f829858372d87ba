// A small project for the audio tests: compositions sharing one asset
// registry whose audio assets point at real (tiny) files, so the assets
// are available.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "audio/sources.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"

namespace quorble::audio::testing {

class AudioProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("quorble_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  core::Composition& composition(std::uint32_t id, double duration = 10.0) {
    core::Composition& c = compositions_[id];
    c.id = id;
    c.config.duration = duration;
    c.config.frame_rate = 30;
    c.asset_manager = registry_;
    return c;
  }

  // An available asset; duration 0 leaves the metadata without one.
  std::uint64_t asset(std::uint64_t id, double duration, bool video = false, std::uint64_t revision = 1) {
    const auto path = dir_ / ("asset" + std::to_string(id) + ".wav");
    std::ofstream(path) << "x";
    core::ProjectAsset a;
    a.id = id;
    a.file_path = path.string();
    a.version = revision;
    if (video) {
      core::VideoMetadata m;
      m.width = m.height = 16;
      m.duration_secs = duration;
      m.frame_rate = 30.0;
      a.metadata = m;
    } else if (duration > 0) {
      a.metadata = core::AudioMetadata{duration, 44100, 2};
    } else {
      a.metadata = core::CompositionMetadata{};
    }
    registry_->insert(a);
    return id;
  }

  core::EntityId audio_layer(core::Composition& c, std::uint64_t asset_id, double start = 0.0, double duration = 10.0) {
    core::AudioContent a;
    a.asset_id = core::Property<std::string>(std::to_string(asset_id));
    const auto id = c.create_entity("Audio");
    c.set_content(id, core::Content(a));
    set_timing(c, id, start, duration);
    return id;
  }

  core::EntityId precomp_layer(core::Composition& c, std::uint32_t child, float stretch = 100.0f, double start = 0.0) {
    core::PrecompositionContent p;
    p.composition_id = core::Property<std::uint32_t>(child);
    p.time_stretch = core::Property<float>(stretch);
    const auto id = c.create_entity("Nested");
    c.set_content(id, core::Content(p));
    set_timing(c, id, start, 100.0);
    return id;
  }

  static void set_timing(core::Composition& c, core::EntityId id, double start, double duration) {
    core::LayerMetadata m = *c.get_layer(id);
    m.start_time = start;
    m.duration = duration;
    ASSERT_TRUE(c.set_layer(id, m));
  }

  template <class K>
  static K& content_of(core::Composition& c, core::EntityId id) {
    for (auto& component : *c.entity_manager.store.stack(id))
      if (auto* content = component.content())
        if (auto* k = content->get_if<K>()) return *k;
    throw std::logic_error("no content");
  }

  CompositionLookup lookup() {
    return [this](std::uint32_t id) -> const core::Composition* {
      const auto it = compositions_.find(id);
      return it == compositions_.end() ? nullptr : &it->second;
    };
  }

  std::vector<AudioSourceInstance> collect(core::Composition& c, double t) {
    std::vector<AudioSourceInstance> out;
    std::vector<core::EntityId> path;
    collect_sources_recursive_static(c, lookup(), path, out, t, 1.0f);
    EXPECT_TRUE(path.empty());
    return out;
  }

  std::filesystem::path dir_;
  core::SharedAssetManager registry_ = core::ProjectAssetManager::create();
  std::map<std::uint32_t, core::Composition> compositions_;
};

}  // namespace quorble::audio::testing
