#include "core/systems/property/evaluate.h"

#include <deque>
#include <span>

#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/eval_at.h"
#include "core/property/property.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/expression_engine.h"
#include "core/systems/property/property_cache_version.h"
#include "core/systems/property/property_descriptors.h"
#include "core/systems/property/property_name_aliases.h"
#include "core/types/vec.h"

namespace quorble::core {
namespace {

spdlog::logger& evaluate_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_core::core::systems::property::evaluate");
  return *logger;
}

// Expression texts are copied out of the property that holds them (it may
// be a temporary of a view). Each nesting level of by-name evaluation owns
// one buffer that keeps its capacity, so evaluating the same properties
// frame after frame allocates nothing. A deque keeps outer levels' buffers
// in place while inner levels add theirs.
class ExpressionBuffers {
 public:
  class Lease {
   public:
    explicit Lease(ExpressionBuffers& owner) : owner_(owner) {
      if (owner_.depth_ == owner_.buffers_.size()) owner_.buffers_.emplace_back();
      text_ = &owner_.buffers_[owner_.depth_++];
      text_->clear();
    }
    ~Lease() { --owner_.depth_; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    std::string& text() { return *text_; }

   private:
    ExpressionBuffers& owner_;
    std::string* text_;
  };

 private:
  std::deque<std::string> buffers_;
  std::size_t depth_ = 0;
};

ExpressionBuffers& expression_buffers() {
  thread_local ExpressionBuffers buffers;
  return buffers;
}

struct Working {
  float result = 0.0f;
  bool found = false;
  bool has_expression = false;
  std::string* expression = nullptr;  // the lease's buffer
  std::string_view matched_name;
  PropertyId matched_id;
  bool vec3_channel = false;
  bool vec2_channel = false;

  void take_expression(const std::optional<std::string>& text) {
    has_expression = text && is_usable_expression(*text);
    if (has_expression) expression->assign(*text);
  }
};

float axis_of(const Vec3& v, std::string_view name) {
  if (name.ends_with("_x") || name.ends_with(".x")) return v.x;
  if (name.ends_with("_y") || name.ends_with(".y")) return v.y;
  return v.z;
}

Vec3 keyframed_vec3(const Vec3Property& p, double t) {
  if (!p.is_split()) return p.evaluate_combined_spatial(t);
  Vec3 v = p.combined().base();
  for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
    if (const auto& track = p.split_track(axis)) {
      Vec3Property::set_component(v, axis, track->evaluate(t));
    }
  }
  return v;
}

bool ends_with_channel(std::string_view name, std::string_view letters) {
  if (name.size() < 2) return false;
  const char sep = name[name.size() - 2];
  return (sep == '_' || sep == '.') && letters.find(name.back()) != std::string_view::npos;
}

std::string_view strip_channel(std::string_view name, std::string_view letters) {
  return ends_with_channel(name, letters) ? name.substr(0, name.size() - 2) : name;
}

// Whether a vector channel's parent keeps its dimensions apart.
bool dimensions_split(const CompositionContext& ctx, EntityId entity,
                      const ChannelParentInfo& info) {
  for (const std::string& key : info.separate_keys) {
    if (ctx.is_property_true(entity, key)) return true;
  }
  return false;
}

bool is_vector_channel(const ChannelParentInfo& info) {
  return info.kind == ChannelKind::Vector2Channel ||
         info.kind == ChannelKind::TransformVectorChannel;
}

}  // namespace

std::optional<float> evaluate_property_by_name_with_id_if_present(
    const EvaluationContext& ctx, EntityId entity, std::string_view name, PropertyId id,
    double time, float base) {
  const CompositionContext* cc = ctx.as_composition_context();
  if (cc == nullptr) return std::nullopt;
  return evaluate_property_by_name_with_id_if_present(*cc, entity, name, id, time, base);
}

std::optional<float> evaluate_property_by_name_with_id_if_present(
    const CompositionContext& ctx, EntityId entity, std::string_view name, PropertyId id,
    double time, float base) {
  const Composition& comp = ctx.composition();
  Evaluator& evaluator = comp.evaluator;

  if (!ctx.continuous_time()) time = snap_to_frame(time, ctx.frame_rate());
  const std::uint64_t version =
      property_cache_version_with_id(comp.version_tracker, evaluator, entity, name, id);
  const PropertyCacheKey key{entity, id, time_key(time), version, ctx.continuous_time()};
  if (const float* hit = evaluator.property_cache.f32_results.find(key)) return *hit;

  ExpressionBuffers::Lease lease(expression_buffers());
  const std::optional<EvalPropertyDescriptor> descriptor = get_eval_property_descriptor(name);
  const std::string_view resolved = descriptor ? descriptor->name : name;
  const PropertyId resolved_id = resolved == name ? id : PropertyId::from_str(resolved);

  Working w;
  w.result = base;
  w.expression = &lease.text();
  w.matched_name = resolved;
  w.matched_id = resolved_id;

  ctx.view_float_property_with_id(entity, resolved_id, resolved, [&](const Property<float>& p) {
    w.result = p.evaluate(time);
    w.found = true;
    w.take_expression(p.expression());
  });

  if (!w.found && descriptor) {
    const auto try_alias = [&](std::string_view alias) {
      if (w.found || alias == resolved) return;
      ctx.view_float_property_with_id(entity, PropertyId::from_str(alias), alias,
                                      [&](const Property<float>& p) {
                                        w.result = p.evaluate(time);
                                        w.found = true;
                                        w.take_expression(p.expression());
                                        w.matched_name = alias;
                                        w.matched_id = PropertyId::from_str(alias);
                                      });
    };
    try_alias(descriptor->name);
    for (std::string_view alias : descriptor->aliases) {
      if (alias == descriptor->name || alias == resolved) continue;
      try_alias(alias);
    }
    // An old scoped spelling ("Blur.radius") is an alias of a flat name no
    // component knows; the name as written still reaches the property.
    try_alias(name);
  }
  if (!w.found) return std::nullopt;

  {
    if (const auto first = ctx.first_text_character_property_value(entity, w.matched_name, time)) {
      if (const float* f = std::get_if<float>(&*first)) {
        w.result = *f;
      } else if (const bool* b = std::get_if<bool>(&*first)) {
        w.result = *b ? 1.0f : 0.0f;
      } else if (const std::uint32_t* u = std::get_if<std::uint32_t>(&*first)) {
        w.result = static_cast<float>(*u);
      }
    }
  }

  // Channels of compound values: the expression may belong to the parent
  // vector, and a transform vector's channel follows its motion path.
  std::optional<ChannelParentInfo> channel;
  bool split = false;
  if (ends_with_channel(w.matched_name, "xyzrgba")) {
    channel = channel_parent_name_and_separate_keys(w.matched_name);
  }
  if (channel && is_vector_channel(*channel)) split = dimensions_split(ctx, entity, *channel);
  const auto read_vec3_channel = [&](const Vec3Property& p) {
    if (p.spatial_tangents().empty()) return;
    w.result = axis_of(keyframed_vec3(p, time), w.matched_name);
  };
  if (channel && !(is_vector_channel(*channel) && split)) {
    const PropertyId parent_id = PropertyId::from_str(channel->parent_name);
    if (w.has_expression) {
      if (channel->kind == ChannelKind::TransformVectorChannel) {
        ctx.view_vec3_property(entity, parent_id, channel->parent_name, read_vec3_channel);
      }
    } else if (channel->kind == ChannelKind::TransformVectorChannel) {
      ctx.view_vec3_property(entity, parent_id, channel->parent_name,
                             [&](const Vec3Property& p) { w.take_expression(p.combined().expression()); });
      w.vec3_channel = w.has_expression;
      ctx.view_vec3_property(entity, parent_id, channel->parent_name, read_vec3_channel);
    } else if (channel->kind == ChannelKind::Vector2Channel) {
      ctx.view_vec2_property(entity, parent_id, channel->parent_name,
                             [&](const Property<Vec2>& p) { w.take_expression(p.expression()); });
      w.vec2_channel = w.has_expression;
    }
  }

  // Expressions stored in the composition under any spelling of the name.
  const auto& table = comp.dependency_manager.expressions;
  if (!w.has_expression) {
    if (const auto by_layer = table.find(entity); by_layer != table.end()) {
      const auto& stored = by_layer->second;
      const auto find_usable = [&](std::string_view candidate_of) {
        for (const std::string& n : expression_name_candidates(candidate_of)) {
          const auto it = stored.find(n);
          if (it != stored.end() && is_usable_expression(it->second)) {
            w.expression->assign(it->second);
            w.has_expression = true;
            return true;
          }
        }
        return false;
      };
      std::string_view candidates[2] = {resolved, w.matched_name};
      const std::size_t count = w.matched_name != resolved ? 2 : 1;
      const auto info_of = [&](std::string_view n) { return channel_parent_name_and_separate_keys(n); };
      // Pass 1: the names themselves, except unsplit vector channels.
      for (std::size_t i = 0; i < count && !w.has_expression; ++i) {
        const auto info = info_of(candidates[i]);
        if (info && is_vector_channel(*info) && !dimensions_split(ctx, entity, *info)) continue;
        find_usable(candidates[i]);
      }
      // Pass 2: the parent of a channel, unless its dimensions are split.
      for (std::size_t i = 0; i < count && !w.has_expression; ++i) {
        const auto info = info_of(candidates[i]);
        if (!info) continue;
        if (is_vector_channel(*info) && dimensions_split(ctx, entity, *info)) continue;
        if (find_usable(info->parent_name)) {
          w.vec3_channel = info->kind == ChannelKind::TransformVectorChannel;
          w.vec2_channel = info->kind == ChannelKind::Vector2Channel;
        }
      }
      // Pass 3: the names, with no channel condition.
      for (std::size_t i = 0; i < count && !w.has_expression; ++i) find_usable(candidates[i]);
    }
  }

  auto& results = evaluator.property_cache.f32_results;
  const ExpressionEngine* engine = installed_expression_engine();
  if (!w.has_expression || engine == nullptr) {
    results.insert_or_assign(key, w.result);
    return w.result;
  }
  if (evaluator.is_evaluating(entity, w.matched_id)) {
    warn_circular_dependency("evaluate_property_by_name", entity, w.matched_name);
    results.insert_or_assign(key, w.result);
    return w.result;
  }

  evaluator.evaluation_stack.push_back(EntityPropertyKey{entity, w.matched_id});
  const std::string& expression = *w.expression;
  if (w.vec3_channel) {
    const std::string_view parent = strip_channel(w.matched_name, "xyz");
    Vec3 vbase{0.0f, 0.0f, 0.0f};
    bool have_parent = false;
    ctx.view_vec3_property(entity, PropertyId::from_str(parent), parent, [&](const Vec3Property& p) {
      vbase = keyframed_vec3(p, time);
      have_parent = true;
    });
    if (!have_parent) {
      if (w.matched_name.ends_with("_x") || w.matched_name.ends_with(".x")) {
        vbase.x = w.result;
      } else if (w.matched_name.ends_with("_y") || w.matched_name.ends_with(".y")) {
        vbase.y = w.result;
      } else {
        vbase.z = w.result;
      }
    }
    if (const auto v = engine->evaluate_vec3_with_base_value(expression, ctx, entity, time, parent, vbase)) {
      w.result = axis_of(*v, w.matched_name);
    }
  } else if (w.vec2_channel) {
    const std::string_view parent = strip_channel(w.matched_name, "xy");
    const bool is_x = w.matched_name.ends_with("_x") || w.matched_name.ends_with(".x");
    Vec2 vbase{0.0f, 0.0f};
    if (!ctx.view_vec2_property(entity, PropertyId::from_str(parent), parent,
                                [&](const Property<Vec2>& p) { vbase = p.evaluate(time); })) {
      (is_x ? vbase.x : vbase.y) = w.result;
    }
    if (const auto v = engine->evaluate_vec2_with_base_value(expression, ctx, entity, time, parent, vbase)) {
      w.result = is_x ? v->x : v->y;
    }
  } else {
    // The entry's node outlives this call: a nested evaluation of the same
    // property is refused above, and only clear_cache erases entries.
    CompiledExpressionEntry& compiled =
        evaluator.compiled_expressions[EntityPropertyKey{entity, w.matched_id}];
    if (compiled.engine != engine || compiled.text != expression) {
      compiled.program = engine->compile(expression);
      compiled.text.assign(expression);
      compiled.engine = engine;
    }
    if (const auto v = engine->evaluate_compiled(compiled.program.get(), expression, ctx, entity,
                                                 w.matched_name, time, w.result)) {
      w.result = *v;
    }
  }
  evaluator.evaluation_stack.pop_back();
  results.insert_or_assign(key, w.result);
  return w.result;
}

void warn_circular_dependency(std::string_view operation, EntityId entity, std::string_view name) {
  evaluate_log().warn("Circular dependency detected in {} for EntityId({}v{}).{}", operation,
                      entity.index(), entity.version(), name);
}

std::optional<std::string> get_current_property_value_string(const CompositionContext& ctx,
                                                             EntityId entity,
                                                             std::string_view name) {
  std::optional<std::string> text;
  ctx.view_string_property(entity, PropertyId::from_str(name), name,
                           [&](const Property<std::string>& p) { text = p.base(); });
  return text;
}

std::optional<float> view_float_property_base(const CompositionContext& ctx, EntityId entity,
                                              std::string_view name) {
  std::optional<float> value;
  ctx.view_float_property(entity, name, [&](const Property<float>& p) { value = p.base(); });
  return value;
}

std::optional<float> get_current_property_value(const CompositionContext& ctx, EntityId entity,
                                                std::string_view name) {
  if (const auto v = view_float_property_base(ctx, entity, name)) return v;
  const auto d = get_eval_property_descriptor(name);
  if (!d) return std::nullopt;
  if (d->name != name) {
    if (const auto v = view_float_property_base(ctx, entity, d->name)) return v;
  }
  for (std::string_view alias : d->aliases) {
    if (alias == name || alias == d->name) continue;
    if (const auto v = view_float_property_base(ctx, entity, alias)) return v;
  }
  return std::nullopt;
}

}  // namespace quorble::core
