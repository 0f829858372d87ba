// Text lookup, palette filtering and theme building: the costs the UI pays
// per label, per palette frame and per UI scale change.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "api/actions/editor_action.h"
#include "api/component_descriptors/catalogue.h"
#include "ui/i18n/lookup.h"
#include "ui/i18n/search.h"
#include "ui/theme/color_config.h"
#include "ui/theme/tokens.h"

namespace {

// Every allocation of the program is counted, so a benchmark can report
// how many one iteration made.
std::atomic<std::size_t> g_allocations{0};

}  // namespace

// The replacement allocation functions pair malloc with free by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace quorble;
using ui::i18n::UiLanguage;

void report_allocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_TrTextKey(benchmark::State& state) {
  const std::size_t before = g_allocations.load();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto key = static_cast<ui::i18n::TextKey>(i++ % ui::i18n::kTextKeyCount);
    benchmark::DoNotOptimize(ui::i18n::tr(UiLanguage::Japanese, key));
  }
  report_allocations(state, before);
}
BENCHMARK(BM_TrTextKey);

void BM_TrLiteralKey(benchmark::State& state) {
  const std::size_t before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui::i18n::tr(UiLanguage::English, "preferences.preview_ram_cache_enabled"));
    benchmark::DoNotOptimize(ui::i18n::tr(UiLanguage::Japanese, "toast.created_reference"));
  }
  state.SetItemsProcessed(2 * state.iterations());
  report_allocations(state, before);
}
BENCHMARK(BM_TrLiteralKey);

// Keys made at run time (labels, enum values) are hashed on each lookup.
void BM_CatalogueGetRuntimeKey(benchmark::State& state) {
  const std::vector<std::string> keys = {"property_label.blur_radius", "enum.layout_mode.horizontal",
                                         "effects_library.category.blur_detail", "property_label.no_such_row"};
  const std::size_t before = g_allocations.load();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ui::i18n::JA.get(keys[i++ % keys.size()]));
  report_allocations(state, before);
}
BENCHMARK(BM_CatalogueGetRuntimeKey);

// What a palette does each frame: every action and every effect through the
// matching functions with one query.
void BM_PaletteFilter(benchmark::State& state, std::string query) {
  std::vector<api::actions::EditorAction> actions;
  for (const auto& d : api::actions::all_action_descriptors()) actions.push_back(d.action);
  std::vector<std::string_view> effects;
  for (const auto& d : api::component_descriptors::all_effect_descriptors()) effects.push_back(d.id);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto action : actions) hits += ui::i18n::action_matches_query(UiLanguage::Japanese, action, query);
    for (const auto effect : effects) hits += ui::i18n::effect_matches_query(effect, query);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK_CAPTURE(BM_PaletteFilter, romaji_shadou, std::string("shadou"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaletteFilter, romaji_no_match, std::string("zzkx"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaletteFilter, japanese, std::string("シャドウ"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaletteFilter, english, std::string("Blur"))->Unit(benchmark::kMicrosecond);

void BM_ParseBuiltinTheme(benchmark::State& state) {
  const ui::theme::ThemeDensity density = ui::theme::ThemeDensity::for_scale(1.25f);
  for (auto _ : state) benchmark::DoNotOptimize(ui::theme::parse_theme(ui::theme::builtin_theme_text(), density));
}
BENCHMARK(BM_ParseBuiltinTheme)->Unit(benchmark::kMicrosecond);

// A UI scale change: the theme text is looked for, read and converted.
void BM_DarkWithDensity(benchmark::State& state) {
  ::unsetenv("QUORBLE_UI_THEME");
  ::unsetenv("PELKRIN_UI_THEME");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui::theme::AppTheme::dark_with_density(ui::theme::ThemeDensity::for_scale(1.25f)));
  }
}
BENCHMARK(BM_DarkWithDensity)->Unit(benchmark::kMicrosecond);

}  // namespace
