#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"

// The local bounds of a 200-character text layer, computed without the
// layer's bounds cache, as they are at every new time or frame size. The
// font is a copy of DejaVu Sans (fonts-dejavu-core) deleted after the first
// call: a call that read the font file again would find nothing and give
// another box.

namespace quorble::core {
namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string text_bounds_paragraph() {
  const std::string words = "The quick brown fox jumps over the lazy dog while waving to the AV crew. ";
  std::string out;
  while (out.size() < 200) out += words;
  out.resize(200);
  return out;
}

// Arg 0: the same layer every time. Arg 1: a new text every time (more
// layers than the outline boxes kept), so each call lays its text out and
// outlines it, with the font bytes already in memory.
void BM_TextLayerBoundsWarm(benchmark::State& state) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(kDejaVuSans, ec)) {
    state.SkipWithError("fonts-dejavu-core is not installed");
    return;
  }
  std::string dir_pattern = (std::filesystem::temp_directory_path() / "quorble-bench-XXXXXX").string();
  if (::mkdtemp(dir_pattern.data()) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::filesystem::path dir = dir_pattern;
  const std::filesystem::path font = dir / "sans.ttf";
  std::filesystem::copy_file(kDejaVuSans, font, ec);

  const std::size_t layer_count = state.range(0) == 0 ? 1 : 512;
  Composition comp;
  std::vector<EntityId> layers;
  for (std::size_t i = 0; i < layer_count; ++i) {
    TextContent text;
    std::string words = text_bounds_paragraph();
    words.replace(0, 3, std::to_string(100 + i));
    text.text.set_base(words);
    text.font_path.set_base(font.string());
    text.font_family.set_base("");
    layers.push_back(comp.create_entity("Paragraph"));
    comp.set_content(layers.back(), Content(std::move(text)));
  }
  const CompositionContext ctx(comp, 0.0);

  // The first call reads the font; the others must not find it on disk.
  std::vector<Box> first;
  first.push_back(compute_layer_local_aabb_at(ctx, layers[0], 0.0));
  std::filesystem::remove_all(dir, ec);
  for (std::size_t i = 1; i < layers.size(); ++i) first.push_back(compute_layer_local_aabb_at(ctx, layers[i], 0.0));
  std::size_t next = 0;
  for (auto _ : state) {
    const Box box = compute_layer_local_aabb_at(ctx, layers[next], 0.0);
    if (box != first[next]) {
      state.SkipWithError("the font file was read again");
      break;
    }
    benchmark::DoNotOptimize(box);
    next = next + 1 == layers.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_TextLayerBoundsWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorble::core
