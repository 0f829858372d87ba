#include "core/text/text_props_hash.h"

#include <bit>
#include <cstring>
#include <string>

#include "core/base/hash.h"
#include "core/base/json_write.h"
#include "core/types/path_json.h"
#include "core/types/text_style_json.h"

namespace quorble::core::text {

namespace {

void put_f32(std::string& out, float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

void put_u8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xFFu)); }

std::string text_path_json(const TextPathProps& p) {
  JsonWriter w;
  w.begin_object();
  w.key("path");
  write_path_json(w, p.path);
  w.member("reverse", p.reverse);
  w.member("perpendicular", p.perpendicular);
  w.member("force_alignment", p.force_alignment);
  w.member("first_margin", p.first_margin);
  w.member("last_margin", p.last_margin);
  w.end_object();
  return std::move(w).take();
}

std::string style_runs_json(const std::vector<TextStyleRun>& runs) {
  JsonWriter w;
  write_text_style_runs_json(w, TextStyleRuns{runs});
  return std::move(w).take();
}

}  // namespace

std::uint64_t hash_text_props(const TextProps& p) {
  std::string buf;
  buf.reserve(p.text.size() + 64 + p.style_runs.size() * 256);
  buf += p.text;
  put_f32(buf, p.font_size);
  put_f32(buf, p.line_height);
  put_f32(buf, p.tracking);
  put_f32(buf, p.baseline_shift);
  put_u8(buf, p.kerning ? 1 : 0);
  put_u8(buf, static_cast<unsigned>(p.align));
  put_u8(buf, static_cast<unsigned>(p.layout_mode));
  put_u8(buf, static_cast<unsigned>(p.vertical_align));
  put_u8(buf, p.bold ? 1 : 0);
  put_u8(buf, p.italic ? 1 : 0);
  put_f32(buf, p.content_offset.x);
  put_f32(buf, p.content_offset.y);
  if (p.text_path) {
    put_u8(buf, 1);
    buf += text_path_json(*p.text_path);
  } else {
    put_u8(buf, 0);
  }
  buf += style_runs_json(p.style_runs);
  buf += p.font_path ? std::string_view(*p.font_path) : std::string_view("system_default");
  return xxh3_64(std::string_view(buf));
}

}  // namespace quorble::core::text
