// Build-time generator of the translation tables.
//
//   catalogue_gen <rows.tsv> <output.cpp>
//
// Reads the row file (one row a line: key, English text, Japanese text,
// separated by tabs; lines starting with "#" and empty lines are skipped),
// checks its structure, and writes a C++ file with the texts in one blob and
// a minimal perfect hash over the keys (hash and displace: every bucket of
// about four keys gets the first seed that sends its keys to free slots).
// The lookup side is ui/i18n/catalogue.cpp; both use ui/i18n/catalogue_hash.h.
//
// What the tables need is checked here and stops the build with
// "file:line: message": three fields, the key syntax, no key twice, valid
// UTF-8 without control characters. What the texts should say (placeholders,
// singular rows, lengths) is checked by the package's tests, which list every
// offending row at once.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/i18n/catalogue_hash.h"

namespace {

using quorble::ui::i18n::catalogue_bucket;
using quorble::ui::i18n::catalogue_hash;
using quorble::ui::i18n::catalogue_slot;

struct Row {
  std::string field[3];
  std::size_t line = 0;
  std::uint64_t hash = 0;
};

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Two to four segments of a-z, 0-9 and "_", joined by ".".
bool valid_key(std::string_view key) {
  std::size_t segments = 1;
  std::size_t run = 0;
  for (char c : key) {
    if (c == '.') {
      if (run == 0) return false;
      ++segments;
      run = 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      ++run;
    } else {
      return false;
    }
  }
  return run != 0 && segments >= 2 && segments <= 4;
}

bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// The text as a C++ string literal ending in a NUL; it holds no control
// characters, so only quotes and backslashes need escapes.
void append_literal(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out += "\\0\"";
}

int fail(const std::string& path, std::size_t line, const std::string& message) {
  std::fprintf(stderr, "%s:%zu: %s\n", path.c_str(), line, message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: catalogue_gen <rows.tsv> <output.cpp>\n");
    return 2;
  }
  const std::string in_path = argv[1];
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", in_path.c_str());
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::vector<Row> rows;
  std::map<std::string, std::size_t, std::less<>> first_line;
  std::size_t line_no = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    if (!valid_utf8(line)) return fail(in_path, line_no, "not valid UTF-8");
    Row row;
    row.line = line_no;
    std::size_t start = 0;
    int count = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      const std::string_view field_text = line.substr(start, tab == std::string_view::npos ? line.npos : tab - start);
      if (count < 3) row.field[count] = std::string(field_text);
      ++count;
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (count != 3) {
      return fail(in_path, line_no, "a row is a key, an English text and a Japanese text separated by tabs; found " +
                                        std::to_string(count) + " fields");
    }
    if (!valid_key(row.field[0])) {
      return fail(in_path, line_no,
                  "invalid key \"" + row.field[0] + "\": two to four segments of a-z, 0-9 and _ joined by full stops");
    }
    for (int f = 1; f < 3; ++f) {
      if (has_control(row.field[f])) return fail(in_path, line_no, "a text holds a control character");
      if (row.field[f].size() > 0xFFFF) return fail(in_path, line_no, "a text is longer than 65535 bytes");
    }
    if (const auto seen = first_line.find(row.field[0]); seen != first_line.end()) {
      return fail(in_path, line_no,
                  "key \"" + row.field[0] + "\" was already given on line " + std::to_string(seen->second));
    }
    first_line.emplace(row.field[0], line_no);
    row.hash = catalogue_hash(row.field[0]);
    rows.push_back(std::move(row));
  }

  // Hash and displace. Buckets are placed largest first; each takes the
  // first seed under which its keys fall into distinct free slots.
  const auto n = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t bucket_count = std::max<std::uint32_t>(1, (n + 3) / 4);
  const std::uint32_t slot_count = std::max<std::uint32_t>(1, n);
  std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
  for (std::uint32_t i = 0; i < n; ++i) buckets[catalogue_bucket(rows[i].hash, bucket_count)].push_back(i);
  std::vector<std::uint32_t> order(bucket_count);
  for (std::uint32_t b = 0; b < bucket_count; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });
  std::vector<std::uint32_t> seeds(bucket_count, 0);
  std::vector<std::int64_t> slot_row(slot_count, -1);
  std::vector<std::uint32_t> taken;
  for (const std::uint32_t b : order) {
    if (buckets[b].empty()) break;
    bool placed = false;
    for (std::uint32_t seed = 0; seed < 100'000'000 && !placed; ++seed) {
      taken.clear();
      bool ok = true;
      for (const std::uint32_t r : buckets[b]) {
        const std::uint32_t s = catalogue_slot(rows[r].hash, seed, slot_count);
        if (slot_row[s] >= 0 || std::find(taken.begin(), taken.end(), s) != taken.end()) {
          ok = false;
          break;
        }
        taken.push_back(s);
      }
      if (!ok) continue;
      for (std::size_t k = 0; k < taken.size(); ++k) slot_row[taken[k]] = buckets[b][k];
      seeds[b] = seed;
      placed = true;
    }
    if (!placed) {
      // Two keys with the same 64-bit hash: no seed separates them.
      return fail(in_path, rows[buckets[b].front()].line, "no perfect hash found for this row's bucket");
    }
  }

  std::string slots;
  std::uint32_t offset = 0;
  std::string text_out;
  text_out.reserve(text.size() * 2);
  if (n == 0) {
    slots = "    {{0, 0, 0}, {0, 0, 0}},\n";
    text_out = "    \"\"\n";
  }
  for (std::uint32_t s = 0; s < n; ++s) {
    const Row& row = rows[static_cast<std::size_t>(slot_row[s])];
    std::uint32_t offsets[3];
    text_out += "    ";
    for (int f = 0; f < 3; ++f) {
      offsets[f] = offset;
      offset += static_cast<std::uint32_t>(row.field[f].size()) + 1;
      append_literal(text_out, row.field[f]);
    }
    text_out += "\n";
    slots += "    {{" + std::to_string(offsets[0]) + ", " + std::to_string(offsets[1]) + ", " +
             std::to_string(offsets[2]) + "}, {" + std::to_string(row.field[0].size()) + ", " +
             std::to_string(row.field[1].size()) + ", " + std::to_string(row.field[2].size()) + "}},\n";
  }
  std::string seeds_out;
  for (std::uint32_t b = 0; b < bucket_count; ++b) {
    seeds_out += std::to_string(seeds[b]);
    seeds_out += (b % 16 == 15) ? ",\n    " : ", ";
  }

  std::ostringstream out;
  out << "// Generated by catalogue_gen from " << in_path << ". Do not edit.\n"
      << "#include \"ui/i18n/catalogue_data.h\"\n\n"
      << "namespace quorble::ui::i18n::detail {\n\n"
      << "const char kCatalogueText[] =\n"
      << text_out << "    ;\n\n"
      << "const CatalogueSlot kCatalogueSlots[] = {\n"
      << slots << "};\n\n"
      << "const std::uint32_t kCatalogueSeeds[] = {\n    " << seeds_out << "\n};\n\n"
      << "const std::uint32_t kCatalogueRowCount = " << n << ";\n"
      << "const std::uint32_t kCatalogueBucketCount = " << bucket_count << ";\n\n"
      << "}  // namespace quorble::ui::i18n::detail\n";

  const std::string out_path = argv[2];
  const std::string result = out.str();
  {
    // Leave an unchanged file alone so that its object is not rebuilt.
    std::ifstream old(out_path, std::ios::binary);
    if (old) {
      const std::string previous{std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()};
      if (previous == result) return 0;
    }
  }
  const std::string tmp_path = out_path + ".tmp";
  {
    std::ofstream file(tmp_path, std::ios::binary | std::ios::trunc);
    file << result;
    if (!file.flush()) {
      std::fprintf(stderr, "%s: cannot write\n", tmp_path.c_str());
      return 1;
    }
  }
  if (std::rename(tmp_path.c_str(), out_path.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot rename to %s\n", tmp_path.c_str(), out_path.c_str());
    return 1;
  }
  return 0;
}
