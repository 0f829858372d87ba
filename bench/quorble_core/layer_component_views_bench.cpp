// Per-call cost of the seven typed views of a layer component, asked the
// way the evaluation context asks them: every component of a layer in stack
// order (content, layer transform, direct mask, five effects, motion blur)
// until one reads. The names sit on the last component that has a field of
// the view's type (motion blur for the numbers and the switch, an effect
// for a colour value, the content for vectors, colours and texts, which no
// later component here has), or on none (a miss walks the whole stack). "allocs" is
// heap allocations per call: none is the goal.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_counter.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"

namespace {

using namespace quorble::core;

std::vector<LayerComponent> layer_stack() {
  std::vector<LayerComponent> stack;
  stack.emplace_back(Content::create_default(ContentKind::Text));
  stack.emplace_back(TransformEffect{});
  stack.emplace_back(DirectMaskEffect{});
  for (EffectKind k : {EffectKind::Blur, EffectKind::Exposure, EffectKind::Glow,
                       EffectKind::DropShadow, EffectKind::Transform}) {
    stack.emplace_back(Effect::create_default(k));
  }
  stack.emplace_back(MotionBlurComponent{});
  return stack;
}

// What each view is asked for: a name that one component reads, and a miss.
struct Ask {
  const char* view;
  std::string_view hit;
};
constexpr Ask kAsks[] = {
    {"f32", "shutter_angle"},         {"u32", "samples"},
    {"bool", "MotionBlurComponent.is_enabled"},{"vec2", "content_offset"},
    {"color", "stroke_gradient_end"}, {"color_value", "DropShadow.shadow_color"},
    {"string", "font_family"},
};

template <class Fn>
bool walk(const std::vector<LayerComponent>& stack, Fn&& view) {
  for (const LayerComponent& c : stack) {
    if (view(c)) return true;
  }
  return false;
}

bool ask(const std::vector<LayerComponent>& stack, int view, std::string_view name) {
  switch (view) {
    case 0: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_f32(name, [](const Property<float>& p) { benchmark::DoNotOptimize(p.base()); });
      });
    case 1: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_u32(name, [](const Property<std::uint32_t>& p) { benchmark::DoNotOptimize(p.base()); });
      });
    case 2: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_bool(name, [](const Property<bool>& p) { benchmark::DoNotOptimize(p.base()); });
      });
    case 3: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_vec2(name, [](const Property<Vec2>& p) { benchmark::DoNotOptimize(&p); });
      });
    case 4: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_color(name, [](const Property<Color>& p) { benchmark::DoNotOptimize(&p); });
      });
    case 5: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_color_value(name, [](const Property<ColorValue>& p) { benchmark::DoNotOptimize(&p); });
      });
    default: return walk(stack, [&](const LayerComponent& c) {
        return c.view_property_string(name, [](const Property<std::string>& p) { benchmark::DoNotOptimize(&p); });
      });
  }
}

void BM_LayerComponentViewByName(benchmark::State& state) {
  const std::vector<LayerComponent> stack = layer_stack();
  const int view = static_cast<int>(state.range(0));
  const bool miss = state.range(1) != 0;
  const std::string_view name = miss ? std::string_view("no_such_property") : kAsks[view].hit;
  bool found = ask(stack, view, name);
  std::uint64_t calls = 0;
  quorble_bench::g_allocations = 0;
  for (auto _ : state) {
    quorble_bench::g_counting = true;
    found = ask(stack, view, name);
    quorble_bench::g_counting = false;
    ++calls;
  }
  state.counters["allocs"] = static_cast<double>(quorble_bench::g_allocations.load()) /
                             static_cast<double>(calls == 0 ? 1 : calls);
  state.SetLabel(std::string(kAsks[view].view) + " " + std::string(name) +
                 (found == !miss ? "" : " (unexpected result)"));
}
BENCHMARK(BM_LayerComponentViewByName)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}});

}  // namespace
