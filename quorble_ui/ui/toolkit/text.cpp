#include "ui/toolkit/text.h"

#include <cmath>
#include <optional>

#include "ui/toolkit/context.h"

namespace quorble::ui::toolkit {

namespace {

// Memory salts.
constexpr MemoryKey kBakedKey = 0x7465787462616B65ULL;    // the fonts in the atlas
constexpr MemoryKey kRequestKey = 0x7465787472657175ULL;  // sizes asked for since

struct Baked {
  std::vector<BakedFont> fonts;
  // Requested but left out by the limit: not requested again, so a frame
  // full of sizes cannot make every frame bake.
  std::vector<theme::FontId> declined;
};
struct Requests {
  std::vector<theme::FontId> ids;
};

bool same(const theme::FontId& a, const theme::FontId& b) {
  return a.family == b.family && std::fabs(a.size - b.size) < kFontSizeTolerance;
}

void add_unique(std::vector<theme::FontId>& list, const theme::FontId& id) {
  if (!(id.size > 0.0f) || !std::isfinite(id.size)) return;
  for (const theme::FontId& f : list) {
    if (same(f, id)) return;
  }
  list.push_back(id);
}

}  // namespace

void set_baked_fonts(Context& context, std::vector<BakedFont> fonts) {
  Baked baked{std::move(fonts), {}};
  context.visit<Baked>(kBakedKey, [&](const Baked& old) { baked.declined = old.declined; });
  context.visit<Requests>(kRequestKey, [&](const Requests& r) {
    for (const theme::FontId& id : r.ids) {
      bool found = false;
      for (const BakedFont& f : baked.fonts) found = found || same(f.id, id);
      if (!found) add_unique(baked.declined, id);
    }
  });
  // Old refusals give way to new ones (the sizes move with the UI scale).
  constexpr size_t kMaxDeclined = 64;
  if (baked.declined.size() > kMaxDeclined) {
    baked.declined.erase(baked.declined.begin(),
                         baked.declined.end() - static_cast<std::ptrdiff_t>(kMaxDeclined));
  }
  context.set(kBakedKey, std::move(baked));
  context.remove(kRequestKey);
}

std::vector<BakedFont> baked_fonts(const Context& context) {
  auto baked = context.get<Baked>(kBakedKey);
  return baked ? std::move(baked->fonts) : std::vector<BakedFont>{};
}

ImFont* font_for(Context& context, theme::FontId id) {
  ImFont* exact = nullptr;
  ImFont* nearest = nullptr;
  ImFont* any = nullptr;
  bool declined = false;
  context.visit<Baked>(kBakedKey, [&](const Baked& baked) {
    for (const theme::FontId& d : baked.declined) declined = declined || same(d, id);
    float best = 0.0f;
    for (const BakedFont& f : baked.fonts) {
      if (!any) any = f.font;
      if (f.id.family != id.family) continue;
      const float d = std::fabs(f.id.size - id.size);
      if (d < kFontSizeTolerance) {
        exact = f.font;
        return;
      }
      if (!nearest || d < best) {
        nearest = f.font;
        best = d;
      }
    }
  });
  if (exact) return exact;
  if (!any) return nullptr;
  if (declined) return nearest ? nearest : any;
  auto requests = context.get<Requests>(kRequestKey).value_or(Requests{});
  const size_t before = requests.ids.size();
  add_unique(requests.ids, id);
  if (requests.ids.size() != before) context.set(kRequestKey, std::move(requests));
  return nearest ? nearest : any;
}

ImFont* text_style_font(Context& context, theme::TextStyle style) {
  return font_for(context, context.style().text.text_style(style));
}

std::vector<theme::FontId> fonts_to_bake(const Context& context, float detail_size) {
  std::vector<theme::FontId> out;
  const theme::UiStyle text = context.style().text;
  for (const theme::FontId& id : text.text_styles) add_unique(out, id);
  add_unique(out, {detail_size, theme::FontFamily::Proportional});
  context.visit<Requests>(kRequestKey, [&](const Requests& r) {
    for (const theme::FontId& id : r.ids) add_unique(out, id);
  });
  if (out.size() > kMaxBakedFonts) out.resize(kMaxBakedFonts);
  return out;
}

bool fonts_requested(const Context& context) {
  bool any = false;
  context.visit<Requests>(kRequestKey, [&](const Requests& r) { any = !r.ids.empty(); });
  return any;
}

}  // namespace quorble::ui::toolkit
