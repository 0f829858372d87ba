#include "api/session/edit_signature.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "api/session/document_session.h"
#include "core/base/hash.h"
#include "core/composition/composition.h"

namespace quorble::api::session {

namespace {

// Combines terms independently of their order.
struct TermSet {
  std::uint64_t x = 0;
  std::uint64_t s = 0;
  std::uint64_t n = 0;
  void add(std::uint64_t t) {
    x ^= std::rotl(t, static_cast<int>(t % 64));
    s += t * 0x9E3779B185EBCA87ull;
    ++n;
  }
  void write(core::SipHasher13& h, bool with_count = true) const {
    h.write_u64(x);
    h.write_u64(s);
    if (with_count) h.write_u64(n);
  }
};

}  // namespace

std::uint64_t history_revision_term(std::uint32_t composition, std::uint64_t revision) {
  core::SipHasher13 h;
  h.write_u32(composition);
  h.write_u64(revision);
  return h.finish();
}

std::uint64_t edit_activity_signature(const DocumentSession& session) {
  core::SipHasher13 h;
  TermSet histories;
  const auto add_history = [&](std::uint32_t id, const command::CommandHistory& history) {
    if (history.revision() != 0) histories.add(history_revision_term(id, history.revision()));
  };
  if (session.active_composition) add_history(*session.active_composition, session.active_history);
  for (const auto& [id, history] : session.composition_histories) add_history(id, history);
  histories.write(h);

  const core::Project& project = session.project;
  std::vector<const core::Composition*> compositions;
  compositions.reserve(project.compositions.size());
  for (const auto& [id, composition] : project.compositions) compositions.push_back(&composition);
  std::sort(compositions.begin(), compositions.end(),
            [](const core::Composition* a, const core::Composition* b) { return a->id < b->id; });
  h.write_u64(compositions.size());
  for (const core::Composition* composition : compositions) {
    h.write_u32(composition->id);
    h.write_u64(composition->in_out_range ? 1 : 0);
    if (composition->in_out_range) {
      h.write_f64(composition->in_out_range->first);
      h.write_f64(composition->in_out_range->second);
    }
    h.write_bool(composition->loop_enabled);
  }
  project.assets->read_locked([&](const core::ProjectAssetManagerInner& inner) {
    h.write_u64(inner.assets.size());
    h.write_u64(inner.next_id);
  });

  TermSet folders;
  for (const auto& [id, directory] : project.directories) {
    core::SipHasher13 f;
    f.write_u64(directory.id);
    f.write_str(directory.name);
    f.write_u64(directory.parent_id ? 1 : 0);
    if (directory.parent_id) f.write_u64(*directory.parent_id);
    folders.add(f.finish());
  }
  folders.write(h);
  TermSet placements;
  for (const auto& [item, directory] : project.item_directory_assignments) {
    core::SipHasher13 p;
    if (const auto composition = item_composition_id(item)) {
      p.write_u64(1);
      p.write_u32(*composition);
    } else {
      p.write_u64(0);
      p.write_u64(item_asset_id(item).value_or(0));
    }
    p.write_u64(directory);
    placements.add(p.finish());
  }
  placements.write(h);
  h.write_u64(project.next_directory_id);
  h.write_u64(session.project_history.revision);
  return h.finish();
}

}  // namespace quorble::api::session
