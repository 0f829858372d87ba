// Versions of nested composition pictures: what keys a cached
// precomposition output.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"
#include "core/project/project.h"
#include "render/precomp_version.h"

namespace quorble::render {
namespace {

struct Fixture {
  core::Project project;
  std::uint32_t nested = project.create_composition("Nested", {});
  std::uint32_t other = project.create_composition("Other", {});
  core::EntityId layer = add_layer(nested);

  core::EntityId add_layer(std::uint32_t id) {
    core::Composition& c = project.compositions.at(id);
    const auto l = c.create_entity("Layer");
    core::LayerMetadata meta = *c.get_layer(l);
    meta.start_time = 0.0;
    meta.duration = 10.0;
    EXPECT_TRUE(c.set_layer(l, meta));
    return l;
  }
};

TEST(PrecompTimedVersion, EqualInputsGiveTheSameVersionInEveryProcess) {
  // A missing composition feeds only its id, so this value depends on the
  // hash's field order and keys alone; it must never change between runs
  // or builds, since cached outputs are looked up by it. (Checked against a
  // separate SipHash-1-3 written from its definition.)
  core::Project empty;
  EXPECT_EQ(precomp_timed_version(empty, 7, 42, 1.5), precomp_timed_version(empty, 7, 42, 1.5));
  EXPECT_EQ(precomp_timed_version(empty, 7, 42, 1.5), 15085637756182420134ull);
}

TEST(PrecompTimedVersion, EachInputChangesTheVersion) {
  Fixture f;
  const std::uint64_t base = precomp_timed_version(f.project, f.nested, 42, 1.5);
  EXPECT_NE(precomp_timed_version(f.project, f.other, 42, 1.5), base);
  EXPECT_NE(precomp_timed_version(f.project, f.nested, 43, 1.5), base);
  EXPECT_NE(precomp_timed_version(f.project, f.nested, 42, 2.5), base);
  // -0.0 and 0.0 are different times to the key (bit patterns).
  EXPECT_NE(precomp_timed_version(f.project, f.nested, 42, 0.0),
            precomp_timed_version(f.project, f.nested, 42, -0.0));

  core::BlendEffect blend;
  blend.mode.set_base(core::BlendMode::Screen);
  f.project.compositions.at(f.nested).add_effect(f.layer, core::Effect(std::move(blend)));
  EXPECT_NE(precomp_timed_version(f.project, f.nested, 42, 1.5), base);
}

}  // namespace
}  // namespace quorble::render
