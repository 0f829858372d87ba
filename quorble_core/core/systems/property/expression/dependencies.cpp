#include "core/systems/property/expression/dependencies.h"

#include <algorithm>
#include <string>

#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"
#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/systems/property/expression/scalar_eval.h"

namespace quorble::core::expression {
namespace {

constexpr char32_t kInvalid = 0xFFFD;

bool is_word(char32_t c) { return c == U'_' || c == U'.' || is_alphabetic(c) || is_numeric(c); }
bool is_path(char32_t c) { return c == U'.' || c == U'[' || c == U']' || c == U'_' || is_alphabetic(c) || is_numeric(c); }

char32_t code_point_at(std::string_view text, std::size_t offset) {
  const auto d = decode_utf8(text, offset);
  return d ? d->code_point : kInvalid;
}

std::size_t length_at(std::string_view text, std::size_t offset) {
  const auto d = decode_utf8(text, offset);
  return d ? d->length : 1;
}

char32_t code_point_before(std::string_view text, std::size_t offset) {
  std::size_t start = offset - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) --start;
  return code_point_at(text, start);
}

std::size_t dependencies_skip_white_space(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto d = decode_utf8(text, at);
    if (!d || !is_unicode_white_space(d->code_point)) break;
    at += d->length;
  }
  return at;
}

// The name stands alone somewhere in the text: no word character touches
// an occurrence on either side.
bool occurs_as_word(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(name, from);
    if (at == std::string_view::npos) return false;
    const std::size_t end = at + name.size();
    const bool before = at > 0 && is_word(code_point_before(text, at));
    const bool after = end < text.size() && is_word(code_point_at(text, end));
    if (!before && !after) return true;
    from = end;
  }
}

// Where a name made only of word characters may stand alone: the text's
// maximal runs of word characters. An occurrence with no word character on
// either side is exactly such a run, so one pass over the text answers
// every such candidate.
class WordRuns {
 public:
  explicit WordRuns(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (!is_word(code_point_at(text, i))) {
        i += length_at(text, i);
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && is_word(code_point_at(text, i))) i += length_at(text, i);
      runs_.push_back(text.substr(start, i - start));
    }
    std::sort(runs_.begin(), runs_.end());
  }
  bool contains(std::string_view name) const { return std::binary_search(runs_.begin(), runs_.end(), name); }

 private:
  std::vector<std::string_view> runs_;
};

bool all_word_characters(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); i += length_at(name, i)) {
    if (!is_word(code_point_at(name, i))) return false;
  }
  return true;
}

bool stands_alone(std::string_view text, const WordRuns& runs, std::string_view name) {
  if (name.empty()) return false;
  return all_word_characters(name) ? runs.contains(name) : occurs_as_word(text, name);
}

// The name with every '_' written as '.', or else every '.' as '_'.
std::optional<std::string> swapped_form(std::string_view name) {
  std::string out(name);
  if (name.find('_') != std::string_view::npos) {
    std::replace(out.begin(), out.end(), '_', '.');
  } else if (name.find('.') != std::string_view::npos) {
    std::replace(out.begin(), out.end(), '.', '_');
  } else {
    return std::nullopt;
  }
  return out;
}

bool has_transform_prefix(std::string_view name) {
  return name.starts_with("LayerTransform.") || name.starts_with("Transform(effect).") ||
         name.starts_with("Transform.") || name.starts_with("TransformEffect.");
}

std::string_view without_time_method(std::string_view path) {
  if (path.ends_with(".valueAtTime")) return path.substr(0, path.size() - 12);
  if (path.ends_with(".value_at")) return path.substr(0, path.size() - 9);
  return path;
}

// An empty qualifier: the field is named bare only.
void add_field(CandidateList& list, const LayerComponent& component, std::string_view field,
               std::string_view qualifier) {
  const auto metadata = component.get_property_metadata(field);
  const PropertyValueType type = metadata ? metadata->value_type : PropertyValueType::Float;
  if (type == PropertyValueType::String || type == PropertyValueType::Other) return;
  push_unique_property_name(list, field);
  append_channel_candidates(list, field, type);
  if (qualifier.empty()) return;
  std::string qualified(qualifier);
  qualified += '.';
  qualified += field;
  push_unique_property_name(list, qualified);
  append_channel_candidates(list, qualified, type);
}

CandidateList own_layer_candidates(const Composition& composition, EntityId entity) {
  CandidateList list;
  if (const ComponentStack* stack = composition.entity_manager.store.stack(entity)) {
    for (const LayerComponent& c : *stack) {
      switch (c.kind()) {
        case LayerComponentKind::Content:
          for (const PropertyInfo& info : c.content()->animatable_properties()) add_field(list, c, info.name, {});
          break;
        case LayerComponentKind::LayerTransform:
          for (const auto& info : layer_transform_property_infos()) add_field(list, c, info.name, "LayerTransform");
          break;
        case LayerComponentKind::DirectMask:
          for (const auto& info : direct_mask_property_infos()) add_field(list, c, info.name, "DirectMask");
          break;
        case LayerComponentKind::Effect: {
          const Effect& effect = *c.effect();
          std::string_view qualifier = effect.static_data().type_name;
          if (effect.kind() == EffectKind::Transform) qualifier = "Transform(effect)";
          if (effect.kind() == EffectKind::Blend) qualifier = {};
          for (const auto& info : effect.properties()) add_field(list, c, info.name, qualifier);
          break;
        }
        case LayerComponentKind::MotionBlur:
          for (const auto& info : motion_blur_property_infos()) push_unique_property_name(list, info.name);
          break;
      }
    }
  }
  for (const auto& [name, text] : composition.collect_all_expressions(entity)) {
    push_unique_property_name(list, name);
  }
  return list;
}

// Layer("name").path references, skipping string literals.
void quoted_layer_pass(std::string_view text, const Composition& composition, double time, std::vector<ExpressionDependency>& out) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return;
      i = close + 1;
      continue;
    }
    if (!text.substr(i).starts_with("Layer")) {
      i += length_at(text, i);
      continue;
    }
    std::size_t j = dependencies_skip_white_space(text, i + 5);
    if (j >= n || text[j] != '(') {
      i += 1;  // just after the 'L'
      continue;
    }
    // A part that is missing drops the attempt; scanning goes on after the
    // character that broke it.
    auto expect = [&](std::size_t at, char want) { return at < n && text[at] == want; };
    j = dependencies_skip_white_space(text, j + 1);
    if (j >= n) return;
    const char quote = text[j];
    if (quote != '"' && quote != '\'') {
      i = j + length_at(text, j);
      continue;
    }
    const std::size_t close = text.find(quote, j + 1);
    if (close == std::string_view::npos) return;
    const std::string_view name = text.substr(j + 1, close - j - 1);
    j = dependencies_skip_white_space(text, close + 1);
    if (!expect(j, ')')) {
      if (j >= n) return;
      i = j + length_at(text, j);
      continue;
    }
    j = dependencies_skip_white_space(text, j + 1);
    if (!expect(j, '.')) {
      if (j >= n) return;
      i = j + length_at(text, j);
      continue;
    }
    j = dependencies_skip_white_space(text, j + 1);
    if (j >= n) return;
    std::size_t end = j;
    while (end < n && is_path(code_point_at(text, end))) end += length_at(text, end);
    const std::string_view path = without_time_method(text.substr(j, end - j));
    if (const auto layer = composition.find_entity_by_name_at(name, time)) {
      out.push_back({*layer, std::string(path)});
    }
    i = end;
  }
}

void selector_pass(std::string_view text, std::string_view marker, const EvaluationContext& ctx, EntityId entity,
                   double time, std::vector<ExpressionDependency>& out) {
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(marker, from);
    if (at == std::string_view::npos) return;
    from = at + marker.size();
    auto resolved = resolve_layer_ref(text.substr(at), ctx, entity, time);
    if (!resolved) continue;
    const std::string_view path = without_time_method(resolved->property_path);
    if (!path.empty()) out.push_back({resolved->entity, std::string(path)});
  }
}

}  // namespace

std::vector<ExpressionDependency> detect_dependencies(std::string_view raw, EntityId entity,
                                                      std::string_view property, const EvaluationContext& ctx) {
  std::vector<ExpressionDependency> out;
  const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
  if (cc == nullptr) return out;
  const Composition& composition = cc->composition();
  const double time = cc->time();
  const std::string_view text = trim(raw);

  std::optional<std::string_view> prefix;
  if (property.starts_with("Transform(effect).")) {
    prefix = "Transform(effect)";
  } else if (property.starts_with("LayerTransform.") || property.starts_with("Transform.") ||
             property.starts_with("TransformEffect.")) {
    prefix = "LayerTransform";
  }

  const CandidateList candidates = own_layer_candidates(composition, entity);
  const WordRuns runs(text);
  for (const std::string& candidate : candidates.names) {
    if (!stands_alone(text, runs, candidate)) {
      const auto swapped = swapped_form(candidate);
      if (!swapped || !stands_alone(text, runs, *swapped)) continue;
    }
    if (prefix && !has_transform_prefix(candidate)) {
      std::string qualified(*prefix);
      qualified += '.';
      qualified += candidate;
      if (has_numeric_property(ctx, entity, qualified)) {
        out.push_back({entity, std::move(qualified)});
        continue;
      }
    }
    out.push_back({entity, candidate});
  }

  quoted_layer_pass(text, composition, time, out);
  selector_pass(text, "LayerIndex(", ctx, entity, time, out);
  selector_pass(text, "LayerFixed(", ctx, entity, time, out);

  std::vector<ExpressionDependency> unique;
  unique.reserve(out.size());
  for (ExpressionDependency& d : out) {
    const bool seen = std::any_of(unique.begin(), unique.end(), [&](const ExpressionDependency& u) {
      return u.layer == d.layer && u.property == d.property;
    });
    if (!seen) unique.push_back(std::move(d));
  }
  return unique;
}

}  // namespace quorble::core::expression
