#include "api/migration/legacy_properties.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorble::api::migration {

namespace {

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<double> number(const Json* v) {
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// The property's base value: a bare number is its own base.
double base_of(const Json* property) {
  if (property == nullptr) return 0.0;
  if (property->is_number()) return property->get<double>();
  return number(member(*property, "base")).value_or(0.0);
}

const Json* keyframes_of(const Json* property) {
  if (property == nullptr) return nullptr;
  const Json* list = member(*property, "keyframes");
  return list != nullptr && list->is_array() ? list : nullptr;
}

bool has_expression(const Json* property) {
  if (property == nullptr) return false;
  const Json* e = member(*property, "expression");
  return e != nullptr && !e->is_null();
}

std::vector<double> keyframe_times(const Json* list) {
  std::vector<double> out;
  if (list == nullptr) return out;
  for (const Json& k : *list) {
    if (auto t = number(member(k, "time"))) out.push_back(*t);
  }
  return out;
}

// Ascending, with times closer than one double epsilon to the last kept
// one merged into it.
std::vector<double> merged_times(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::vector<double> out;
  for (double t : times) {
    if (out.empty() || !(t - out.back() < std::numeric_limits<double>::epsilon())) out.push_back(t);
  }
  return out;
}

// The value of a track at a time: its keyframe in force there, else its base.
double sample(const Json* list, double time, double base) {
  if (list == nullptr) return base;
  const Json* k = keyframe_at_or_before(*list, time);
  if (k == nullptr) return base;
  return number(member(*k, "value")).value_or(base);
}

void copy_timing(const Json* from, Json& to) {
  if (from == nullptr) return;
  for (const char* key : {"ease_in", "ease_out", "interpolation"}) {
    if (const Json* v = member(*from, key)) to[key] = *v;
  }
}

std::optional<std::uint32_t> u32_of(const Json* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= 0xFFFFFFFFull) return v->get<std::uint32_t>();
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    const std::int64_t i = v->get<std::int64_t>();
    if (i >= 0 && i <= 0xFFFFFFFFll) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// The effect's field object under its snake_case id, or its type name when
// the id is absent.
Json* effect_fields(Json& component, std::string_view id, std::string_view type_name) {
  if (!component.is_object()) return nullptr;
  const auto effect = component.find("Effect");
  if (effect == component.end() || !effect->is_object()) return nullptr;
  auto it = effect->find(id);
  if (it == effect->end()) it = effect->find(type_name);
  if (it == effect->end() || !it->is_object()) return nullptr;
  return &*it;
}

std::optional<Json> take(Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  Json out = std::move(*it);
  object.erase(it);
  return out;
}

void migrate_transform(Json& component) {
  if (!component.is_object()) return;
  const auto it = component.find("LayerTransform");
  if (it == component.end() || !it->is_object() || it->contains("position")) return;
  Json& transform = *it;
  struct Group {
    const char* key;
    const char* x;
    const char* y;
    const char* z;
    const char* split;
  };
  constexpr std::array<Group, 4> kGroups{{
      {"position", "position_x", "position_y", "position_z", "separate_position"},
      {"rotation", "rotation_x", "rotation_y", "rotation", "separate_rotation"},
      {"scale", "scale_x", "scale_y", "scale_z", "separate_scale"},
      {"anchor_point", "anchor_point_x", "anchor_point_y", "anchor_point_z", "separate_anchor"},
  }};
  struct Taken {
    std::optional<Json> x, y, z;
    bool split = false;
  };
  std::array<Taken, 4> taken;
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    taken[g].x = take(transform, kGroups[g].x);
    taken[g].y = take(transform, kGroups[g].y);
    taken[g].z = take(transform, kGroups[g].z);
    if (auto s = take(transform, kGroups[g].split)) {
      if (s->is_boolean()) {
        taken[g].split = s->get<bool>();
      } else if (const Json* b = member(*s, "base"); b != nullptr && b->is_boolean()) {
        taken[g].split = b->get<bool>();
      }
    }
  }
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    const auto ptr = [](const std::optional<Json>& v) { return v ? &*v : nullptr; };
    transform[kGroups[g].key] = make_vec3_prop(ptr(taken[g].x), ptr(taken[g].y), ptr(taken[g].z), taken[g].split);
  }
}

void migrate_fractal_noise(Json& component) {
  Json* fields = effect_fields(component, "fractal_noise", "FractalNoise");
  if (fields == nullptr || !fields->contains("fractal_scale")) return;
  Json& scale = (*fields)["fractal_scale"];
  if (scale.is_number()) {
    const double s = scale.get<double>();
    scale = Json::array({s, s});
    return;
  }
  if (!scale.is_object()) return;
  if (auto s = number(member(scale, "base"))) scale["base"] = Json::array({*s, *s});
  if (auto k = scale.find("keyframes"); k != scale.end() && k->is_array()) {
    for (Json& key : *k) {
      if (auto v = number(member(key, "value"))) key["value"] = Json::array({*v, *v});
    }
  }
}

void migrate_slant(Json& component) {
  Json* fields = effect_fields(component, "slant", "Slant");
  if (fields == nullptr || !fields->contains("anchor")) return;
  const Json* axis_member = member(*fields, "axis");
  std::optional<std::uint32_t> axis = u32_of(axis_member);
  if (!axis && axis_member != nullptr) axis = u32_of(member(*axis_member, "base"));
  migrate_vec2_property_to_scalar((*fields)["anchor"], !axis || *axis == 0 ? 1 : 0);
}

void migrate_glitch(Json& component) {
  Json* fields = effect_fields(component, "glitch", "Glitch");
  if (fields == nullptr) return;
  migrate_glitch_vec2_property(*fields, "amount", "amount_x", "amount_y");
  migrate_glitch_vec2_property(*fields, "block_size", "block_size_x", "block_size_y");
}

void migrate_bevel_edge(Json& component) {
  Json* fields = effect_fields(component, "bevel_edge", "BevelEdge");
  if (fields == nullptr) return;
  if (!fields->contains("softness")) {
    if (auto roundness = take(*fields, "roundness")) (*fields)["softness"] = std::move(*roundness);
  }
  fields->erase("light_elevation");
}

}  // namespace

const Json* keyframe_at_or_before(const Json& keyframes, double time) {
  if (!keyframes.is_array()) return nullptr;
  const Json* best = nullptr;
  double best_time = 0.0;
  for (const Json& k : keyframes) {
    const auto t = number(member(k, "time"));
    if (!t || *t > time) continue;
    if (best == nullptr || *t >= best_time) {
      best = &k;
      best_time = *t;
    }
  }
  return best;
}

Json make_vec3_prop(const Json* x, const Json* y, const Json* z, bool split) {
  const std::array<const Json*, 3> tracks{x, y, z};
  const std::array<double, 3> bases{base_of(x), base_of(y), base_of(z)};
  const std::array<const Json*, 3> lists{keyframes_of(x), keyframes_of(y), keyframes_of(z)};

  if (!split) {
    // Combining must not lose an expression, nor reshape tracks keyed at
    // different times: those stay split.
    std::optional<std::vector<double>> keyed_times;
    for (std::size_t i = 0; i < 3 && !split; ++i) {
      if (has_expression(tracks[i])) split = true;
      if (lists[i] == nullptr || lists[i]->empty()) continue;
      std::vector<double> times = keyframe_times(lists[i]);
      std::sort(times.begin(), times.end());
      if (keyed_times && *keyed_times != times) split = true;
      keyed_times = std::move(times);
    }
  }

  Json out = Json::object();
  if (split) {
    out["is_split"] = true;
    const std::array<const char*, 3> keys{"split_x", "split_y", "split_z"};
    for (std::size_t i = 0; i < 3; ++i) {
      if (tracks[i] != nullptr) out[keys[i]] = *tracks[i];
    }
    out["combined"] = Json{{"base", Json::array({bases[0], bases[1], bases[2]})}, {"keyframes", Json::array()}};
    return out;
  }

  std::vector<double> all_times;
  for (const Json* list : lists) {
    const std::vector<double> t = keyframe_times(list);
    all_times.insert(all_times.end(), t.begin(), t.end());
  }
  Json keyframes = Json::array();
  for (double t : merged_times(std::move(all_times))) {
    Json key = Json::object();
    key["time"] = t;
    key["value"] = Json::array({sample(lists[0], t, bases[0]), sample(lists[1], t, bases[1]),
                                sample(lists[2], t, bases[2])});
    for (const Json* list : lists) {
      if (list == nullptr) continue;
      if (const Json* at = keyframe_at_or_before(*list, t)) {
        copy_timing(at, key);
        break;
      }
    }
    keyframes.push_back(std::move(key));
  }
  out["combined"] = Json{{"base", Json::array({bases[0], bases[1], bases[2]})}, {"keyframes", std::move(keyframes)}};
  out["is_split"] = false;
  return out;
}

void migrate_glitch_vec2_property(Json& object, std::string_view vec2_key, std::string_view x_key,
                                  std::string_view y_key) {
  if (!object.is_object()) return;
  const auto is_vector = [](const Json* v) { return v != nullptr && v->is_array() && v->size() > 1; };
  const Json* current = member(object, vec2_key);
  const bool already = current != nullptr && (is_vector(current) || is_vector(member(*current, "base")));

  std::optional<Json> x = take(object, x_key);
  std::optional<Json> y = take(object, y_key);
  if (already) return;
  if (!x && current != nullptr) x = *current;
  if (!y && current != nullptr) y = *current;
  if (!x && !y) return;

  const Json* xr = x ? &*x : nullptr;
  const Json* yr = y ? &*y : xr;
  const double xb = base_of(xr);
  const double yb = base_of(yr);
  static const Json kEmpty = Json::array();
  const Json* kx_list = keyframes_of(xr);
  const Json* ky_list = keyframes_of(yr);
  const Json& kx = kx_list != nullptr ? *kx_list : kEmpty;
  const Json& ky = ky_list != nullptr ? *ky_list : kEmpty;

  std::vector<double> times = keyframe_times(&kx);
  const std::vector<double> ty = keyframe_times(&ky);
  times.insert(times.end(), ty.begin(), ty.end());

  Json keyframes = Json::array();
  for (double t : merged_times(std::move(times))) {
    const Json* at_x = keyframe_at_or_before(kx, t);
    const Json* at_y = keyframe_at_or_before(ky, t);
    Json key = Json::object();
    key["time"] = t;
    const double vx = at_x != nullptr ? number(member(*at_x, "value")).value_or(xb) : xb;
    const double vy = at_y != nullptr ? number(member(*at_y, "value")).value_or(yb) : yb;
    key["value"] = Json::array({vx, vy});
    copy_timing(at_x != nullptr ? at_x : at_y, key);
    keyframes.push_back(std::move(key));
  }
  Json result = Json::object();
  result["base"] = Json::array({xb, yb});
  result["keyframes"] = std::move(keyframes);
  if (const Json* e = xr != nullptr ? member(*xr, "expression") : nullptr) {
    result["expression"] = *e;
  } else if (const Json* ey = y ? member(*y, "expression") : nullptr) {
    result["expression"] = *ey;
  }
  object[std::string(vec2_key)] = std::move(result);
}

void migrate_vec2_property_to_scalar(Json& value, std::size_t index) {
  const auto element = [index](const Json& v) -> std::optional<double> {
    if (!v.is_array() || v.size() <= index || !v[index].is_number()) return std::nullopt;
    return v[index].get<double>();
  };
  if (value.is_array()) {
    if (auto n = element(value)) value = *n;
    return;
  }
  if (!value.is_object()) return;
  if (auto b = value.find("base"); b != value.end()) {
    if (auto n = element(*b)) *b = *n;
  }
  if (auto k = value.find("keyframes"); k != value.end() && k->is_array()) {
    for (Json& key : *k) {
      if (!key.is_object()) continue;
      if (auto v = key.find("value"); v != key.end()) {
        if (auto n = element(*v)) *v = *n;
      }
    }
  }
}

void migrate_layer_component(Json& component) {
  if (!component.is_object()) return;
  migrate_transform(component);
  migrate_fractal_noise(component);
  migrate_slant(component);
  migrate_glitch(component);
  migrate_bevel_edge(component);
}

void migrate_layer_components(Json& components) {
  if (!components.is_array()) return;
  for (Json& c : components) migrate_layer_component(c);
}

}  // namespace quorble::api::migration
