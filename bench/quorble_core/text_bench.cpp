#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/components/content/fonts.h"
#include "core/text/shaping.h"
#include "core/text/text_layout.h"

// Shaping and layout of a 200-character paragraph, and the font folder
// scan, with the DejaVu fonts of fonts-dejavu-core.

namespace {

using namespace quorble::core;

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string paragraph() {
  const std::string words = "The quick brown fox jumps over the lazy dog while waving to the AV crew. ";
  std::string out;
  while (out.size() < 200) out += words;
  out.resize(200);
  return out;
}

text::TextProps paragraph_props() {
  text::TextProps p;
  p.text = paragraph();
  p.font_path = kSans;
  p.font_size = 32.0f;
  return p;
}

void BM_ShapeParagraph(benchmark::State& state) {
  text::FontCache fonts;
  auto bytes = text::read_font_file(kSans);
  if (!bytes) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  const std::string text = paragraph();
  for (auto _ : state) benchmark::DoNotOptimize(text::shape_horizontal_metrics(*bytes, 0, text, true, 0.02f));
}
BENCHMARK(BM_ShapeParagraph)->Unit(benchmark::kMicrosecond);

void BM_LayoutParagraph(benchmark::State& state) {
  text::TextProps p = paragraph_props();
  if (state.range(0) == 1) {
    TextStyleRun run;
    run.start = 50;
    run.end = 120;
    run.style.font_size = 48.0f;
    run.style.italic = true;
    p.style_runs = {run};
  }
  text::FontCache fonts;
  if (!text::layout_text_with_character_offsets(p, fonts, {}, 0.0f)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(text::layout_text_with_character_offsets(p, fonts, {}, 0.0f));
}
// 0: plain road, 1: styled road with one run of another size and italic.
BENCHMARK(BM_LayoutParagraph)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ScanFontFolders(benchmark::State& state) {
  const std::vector<std::string> dirs = fonts::font_directories();
  for (auto _ : state) benchmark::DoNotOptimize(fonts::FontCatalogue::scan(dirs));
}
BENCHMARK(BM_ScanFontFolders)->Unit(benchmark::kMillisecond);

}  // namespace
