#pragma once

// The expression engine as the property evaluation system sees it. The
// evaluation system applies a property's expression through these entry
// points, and the engine reads other properties back through by-name
// evaluation of the same composition, on the same thread. Declaring the
// entry points here keeps that loop one-way in the build: the evaluation
// system depends only on this interface, and the expression language
// implements it.
//
// Which engine applies expressions is process-wide: the application installs
// one at start-up (`install_expression_engine`). With none installed, every
// property with an expression answers its keyframed or base value, as if it
// had none. The engine keeps no per-composition state (its compiled-program
// caches are per thread), so one installed object serves every composition
// and every thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "core/types/entity.h"

namespace quorble::core {

struct ColorValue;
struct Vec2;
struct Vec3;
class EvaluationContext;

// One property whose expression is being evaluated further up the call
// chain, outermost first. The engine only reads the list and passes it on.
struct ExpressionStackEntry {
  EntityId layer;
  std::string property;
};

// A plain reference to one property: the referenced layer and the property
// path as the expression wrote it.
struct ExpressionPropertyReference {
  EntityId layer;
  std::string path;
};

// One property an expression reads, in the order found.
struct ExpressionDependency {
  EntityId layer;
  std::string property;
};

// The channel form of a colour reference path: "fill.colors[2].g" gives
// base "fill.colors", index 2 and channel 'g' (0 when the path names the
// whole colour).
struct IndexedColorReference {
  std::string base_path;
  std::size_t index = 0;
  char channel = 0;
};

// Failures are error texts (parse or evaluation errors, circular references);
// callers keep the value without the expression and drop the text, except
// the expression editor's preview, which shows it.
class ExpressionEngine {
 public:
  virtual ~ExpressionEngine() = default;

  // The number property `property` of `layer` at `time`, with `base` (the
  // keyframed value) as the expression's `value`. `stack` is the chain of
  // properties being evaluated further up; by-name evaluation passes an
  // empty one (it guards cycles itself).
  virtual tl::expected<float, std::string> evaluate_with_stack(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer,
      std::string_view property, double time, float base,
      std::span<const ExpressionStackEntry> stack) const = 0;

  // A program compiled once from a number expression, which the
  // evaluation system keeps with the property while its text holds and
  // hands back to evaluate_compiled; null when the engine keeps none.
  virtual std::shared_ptr<const void> compile(std::string_view expression) const {
    (void)expression;
    return nullptr;
  }

  // evaluate_with_stack with an empty stack, through `program` (what
  // compile made of `expression`, or null): the same result without
  // looking the text up again.
  virtual tl::expected<float, std::string> evaluate_compiled(const void* program,
                                                             std::string_view expression,
                                                             const EvaluationContext& ctx,
                                                             EntityId layer, std::string_view property,
                                                             double time, float base) const {
    (void)program;
    return evaluate_with_stack(expression, ctx, layer, property, time, base, {});
  }

  virtual tl::expected<Vec2, std::string> evaluate_vec2_with_base_value(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer, double time,
      std::string_view property, const Vec2& base) const = 0;

  virtual tl::expected<Vec3, std::string> evaluate_vec3_with_base_value(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer, double time,
      std::string_view property, const Vec3& base) const = 0;

  virtual tl::expected<ColorValue, std::string> evaluate_color_value_with_base_value(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer, double time,
      std::string_view property, const ColorValue& base) const = 0;

  virtual tl::expected<std::string, std::string> evaluate_string(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer, double time,
      std::string_view property, std::string_view base) const = 0;

  // When the expression is nothing but a reference to a property, the
  // referenced layer and path; otherwise an error text.
  virtual tl::expected<ExpressionPropertyReference, std::string> resolve_property_reference(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer,
      double time) const = 0;

  // Strips an optional ".r", ".g", ".b" or ".a" suffix; when the rest ends
  // in "[index]", the base path, the index and the channel.
  virtual std::optional<IndexedColorReference> split_indexed_color_reference_path(
      std::string_view path) const = 0;

  // The properties the expression reads, read from its text without
  // evaluating it; empty when it reads none. Never fails.
  virtual std::vector<ExpressionDependency> detect_dependencies(
      std::string_view expression, EntityId layer, std::string_view property,
      const EvaluationContext& ctx) const = 0;

  // Whether the expression's compiled scalar program selects a layer by
  // position or by a layer selector (so its dependencies follow the layer
  // order, not only the names it mentions).
  virtual bool uses_layer_index(std::string_view expression) const = 0;
};

// The engine that applies expressions, or null when none is installed.
const ExpressionEngine* installed_expression_engine() noexcept;

// Installs `engine` (null uninstalls) and returns the one it replaces. The
// engine must outlive its installation; install before evaluation starts on
// any thread.
const ExpressionEngine* install_expression_engine(const ExpressionEngine* engine) noexcept;

// Installs an engine for a scope (tests, a tool run) and restores the
// previous one on exit.
class ScopedExpressionEngine {
 public:
  explicit ScopedExpressionEngine(const ExpressionEngine* engine) noexcept
      : previous_(install_expression_engine(engine)) {}
  ~ScopedExpressionEngine() { install_expression_engine(previous_); }
  ScopedExpressionEngine(const ScopedExpressionEngine&) = delete;
  ScopedExpressionEngine& operator=(const ScopedExpressionEngine&) = delete;

 private:
  const ExpressionEngine* previous_;
};

}  // namespace quorble::core
