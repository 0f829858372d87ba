// The audio of 20 layers over one decoded clip: one export frame mixed
// (1/30 s at 44.1 kHz), and one player update during steady playback
// (every sink kept, nothing reloaded).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "audio/exporter.h"
#include "audio/player.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"

namespace quorble::audio {
namespace {

struct AudioScene {
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("quorble-audio-bench-" + std::to_string(::getpid()) + ".wav");
  core::SharedAssetManager assets = core::ProjectAssetManager::create();
  std::map<std::uint32_t, core::Composition> compositions;
  CachedAudioData clip;

  AudioScene() {
    std::ofstream(file) << "x";
    core::ProjectAsset asset;
    asset.id = 1;
    asset.file_path = file.string();
    asset.metadata = core::AudioMetadata{60.0, 44100, 2};
    assets->insert(asset);
    core::Composition& c = compositions[1];
    c.id = 1;
    c.config.duration = 60.0;
    c.asset_manager = assets;
    for (int i = 0; i < 20; ++i) {
      core::AudioContent a;
      a.asset_id = core::Property<std::string>(std::string("1"));
      a.volume = core::Property<float>(0.05f);
      const auto id = c.create_entity("Audio");
      c.set_content(id, core::Content(a));
    }
    auto decoded = std::make_shared<DecodedClip>();
    decoded->samples.resize(std::size_t{44100} * 60 * 2);
    for (std::size_t i = 0; i < decoded->samples.size(); ++i) decoded->samples[i] = std::int16_t(i * 37);
    clip = decoded;
  }
  ~AudioScene() { std::filesystem::remove(file); }

  CompositionLookup lookup() const {
    return [this](std::uint32_t id) -> const core::Composition* {
      const auto it = compositions.find(id);
      return it == compositions.end() ? nullptr : &it->second;
    };
  }
};

void BM_ExportMixFrame20Sources(benchmark::State& state) {
  AudioScene scene;
  AudioExporter exporter([&](const std::string&) { return scene.clip; });
  double t = 1.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exporter.render_frame(scene.compositions[1], scene.lookup(), 44100, t, 1.0 / 30));
    t += 1.0 / 30;
    if (t > 50.0) t = 1.0;
  }
}
BENCHMARK(BM_ExportMixFrame20Sources)->Unit(benchmark::kMicrosecond);

void BM_PlayerUpdate20SourcesSteady(benchmark::State& state) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioScene scene;
  auto player = AudioPlayer::create([&](const std::string&) { return scene.clip; });
  if (!player) {
    state.SkipWithError(player.error().c_str());
    return;
  }
  (*player)->set_playing(true);
  double t = 1.0;
  for (auto _ : state) {
    (*player)->update(scene.compositions[1], scene.lookup(), t);
    t += 1.0 / 60;
    if (t > 50.0) {
      t = 1.0;
      (*player)->forget_expected_positions();
    }
  }
  state.counters["reloads"] = double((*player)->reloads());
}
BENCHMARK(BM_PlayerUpdate20SourcesSteady)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorble::audio
