// Every by-name operation of every kind, as one loop over the kind's field
// table (field_table.h): the fields are tried in declaration order and the
// value-type work is handed to the field's FieldValueOps.

#include <string>

#include "core/component/field_ops_impl.h"

namespace quorble::core::field_ops {

template const FieldValueOps& field_value_ops<std::string>();
template const FieldValueOps& field_value_ops<Property<float>>();
template const FieldValueOps& field_value_ops<Property<std::uint32_t>>();
template const FieldValueOps& field_value_ops<Property<bool>>();
template const FieldValueOps& field_value_ops<Property<Vec2>>();
template const FieldValueOps& field_value_ops<Property<Color>>();
template const FieldValueOps& field_value_ops<Property<ColorValue>>();
template const FieldValueOps& field_value_ops<Property<std::string>>();
template const FieldValueOps& field_value_ops<Property<BlendMode>>();
template const FieldValueOps& field_value_ops<Property<MaskMode>>();
template const FieldValueOps& field_value_ops<Property<StrokeLineCap>>();
template const FieldValueOps& field_value_ops<Property<StrokeLineJoin>>();
template const FieldValueOps& field_value_ops<Property<GradientType>>();
template const FieldValueOps& field_value_ops<Property<TextAlign>>();
template const FieldValueOps& field_value_ops<Property<TextLayoutMode>>();
template const FieldValueOps& field_value_ops<Property<TextVerticalAlign>>();
template const FieldValueOps& field_value_ops<Property<TextGradientScope>>();
template const FieldValueOps& field_value_ops<Property<ImageFitMode>>();

namespace {

const void* member_of(const void* k, const FieldInfo& f) {
  return static_cast<const char*>(k) + f.offset;
}
void* member_of(void* k, const FieldInfo& f) { return static_cast<char*>(k) + f.offset; }

bool accepts(const FieldInfo& f, const PropertyNameTest& test) {
  return f.meta.by_name && test.matches(f.name);
}

// The keyframe and metadata operations reach the switch only by its exact
// name.
bool accepts_for_keyframes(const FieldInfo& f, const PropertyNameTest& test,
                           std::string_view name) {
  if (!f.meta.by_name) return false;
  if (f.name == "is_enabled") return name == f.name;
  return test.matches(f.name);
}

// The first field that accepts the name, if any.
const FieldInfo* first(const FieldList& l, std::string_view name) {
  const PropertyNameTest test(name, l.type_name);
  for (const FieldInfo& f : l.fields) {
    if (accepts(f, test)) return &f;
  }
  return nullptr;
}

const FieldInfo* first_for_keyframes(const FieldList& l, std::string_view name) {
  const PropertyNameTest test(name, l.type_name);
  for (const FieldInfo& f : l.fields) {
    if (accepts_for_keyframes(f, test, name)) return &f;
  }
  return nullptr;
}

bool is_text(const FieldInfo& f) {
  return f.ops->tag == FieldValueTag::Text || f.ops->tag == FieldValueTag::PlainText;
}

template <class T, FieldValueTag Tag>
bool view_typed(const FieldList& l, const void* k, std::string_view name,
                FunctionRef<void(const Property<T>&)> fn) {
  return visit_typed(l, k, name, Tag,
                     [&](const void* m) { fn(*static_cast<const Property<T>*>(m)); });
}

template <class T, FieldValueTag Tag>
bool access_typed(const FieldList& l, void* k, std::string_view name,
                  FunctionRef<void(Property<T>&)> fn) {
  return visit_typed(l, k, name, Tag, [&](const void* m) {
    fn(*static_cast<Property<T>*>(const_cast<void*>(m)));
  });
}

// Calls fn(field, name) for every by-name property, named prefix + "." +
// field (prefix: the kind's short type name when none is given).
template <class Fn>
void for_each_property_named(const FieldList& l, std::optional<std::string_view> prefix, Fn&& fn) {
  const std::string_view p = prefix ? *prefix : short_type_name(l.type_name);
  std::string name;
  for (const FieldInfo& f : l.fields) {
    if (!f.meta.by_name || f.ops->tag == FieldValueTag::PlainText) continue;
    name.assign(p);
    name += '.';
    name += f.name;
    fn(f, std::string_view(name));
  }
}

}  // namespace

std::optional<float> get_property(const FieldList& l, const void* k, std::string_view name) {
  const FieldInfo* f = first(l, name);
  if (!f) return std::nullopt;
  return f->ops->get_scalar(member_of(k, *f), property_channel(name, f->name, l.type_name));
}

void set_base_f32(const FieldList& l, void* k, std::string_view name, float v) {
  if (const FieldInfo* f = first(l, name)) {
    f->ops->set_f32(member_of(k, *f), property_channel(name, f->name, l.type_name), v);
  }
}

void set_base_u32(const FieldList& l, void* k, std::string_view name, std::uint32_t v) {
  if (const FieldInfo* f = first(l, name)) f->ops->set_u32(member_of(k, *f), v);
}

void set_base_bool(const FieldList& l, void* k, std::string_view name, bool v) {
  if (const FieldInfo* f = first(l, name)) f->ops->set_bool(member_of(k, *f), v);
}

void set_base_string(const FieldList& l, void* k, std::string_view name, std::string v) {
  const FieldInfo* f = first(l, name);
  if (!f) return;
  if (f->ops->tag == FieldValueTag::PlainText) {
    *static_cast<std::string*>(member_of(k, *f)) = std::move(v);
  } else if (f->ops->tag == FieldValueTag::Text) {
    static_cast<Property<std::string>*>(member_of(k, *f))->set_base(std::move(v));
  }
}

std::optional<bool> get_property_bool(const FieldList& l, const void* k, std::string_view name) {
  const FieldInfo* f = first(l, name);
  if (!f) return std::nullopt;
  return f->ops->get_bool(member_of(k, *f));
}

std::optional<std::string> get_property_string(const FieldList& l, const void* k,
                                               std::string_view name) {
  const PropertyNameTest test(name, l.type_name);
  for (const FieldInfo& f : l.fields) {
    if (!is_text(f) || !accepts(f, test)) continue;
    if (f.ops->tag == FieldValueTag::PlainText) {
      return *static_cast<const std::string*>(member_of(k, f));
    }
    return static_cast<const Property<std::string>*>(member_of(k, f))->base();
  }
  return std::nullopt;
}

bool set_property_expression(const FieldList& l, void* k, std::string_view name,
                             std::optional<std::string> text) {
  const FieldInfo* f = first(l, name);
  if (!f) return false;
  if (f->ops->set_expression) f->ops->set_expression(member_of(k, *f), std::move(text));
  return true;
}

bool visit_typed(const FieldList& l, const void* k, std::string_view name, FieldValueTag tag,
                 FunctionRef<void(const void* member)> fn) {
  const FieldInfo* f = first(l, name);
  if (!f || f->ops->tag != tag) return false;
  fn(member_of(k, *f));
  return true;
}

// The u32 view: the first field that accepts the name decides. A u32 field
// is handed over as it is; a flag, enum or f32 field as a temporary u32
// property; any other field type ends the search unserved.
bool view_property_u32(const FieldList& l, const void* k, std::string_view name,
                       FunctionRef<void(const Property<std::uint32_t>&)> fn) {
  const FieldInfo* f = first(l, name);
  if (!f) return false;
  if (f->ops->tag == FieldValueTag::U32) {
    fn(*static_cast<const Property<std::uint32_t>*>(member_of(k, *f)));
    return true;
  }
  if (!f->ops->view_u32) return false;
  f->ops->view_u32(member_of(k, *f), fn);
  return true;
}

// The f32 view and accessor walk on past a compound field that cannot serve
// the name, and skip fields that have no f32 form at all.
bool view_property_f32(const FieldList& l, const void* k, std::string_view name,
                       FunctionRef<void(const Property<float>&)> fn) {
  const PropertyNameTest test(name, l.type_name);
  for (const FieldInfo& f : l.fields) {
    if (f.ops->tag == FieldValueTag::F32) {
      if (!accepts(f, test)) continue;
      fn(*static_cast<const Property<float>*>(member_of(k, f)));
      return true;
    }
    if (!f.ops->view_f32 || !accepts(f, test)) continue;
    if (f.ops->view_f32(member_of(k, f), name, fn)) return true;
  }
  return false;
}

bool access_property_f32(const FieldList& l, void* k, std::string_view name,
                         FunctionRef<void(Property<float>&)> fn) {
  const PropertyNameTest test(name, l.type_name);
  for (const FieldInfo& f : l.fields) {
    if (f.ops->tag == FieldValueTag::F32) {
      if (!accepts(f, test)) continue;
      fn(*static_cast<Property<float>*>(member_of(k, f)));
      return true;
    }
    if (!f.ops->access_f32 || !accepts(f, test)) continue;
    if (f.ops->access_f32(member_of(k, f), name, fn)) return true;
  }
  return false;
}

std::optional<std::vector<Keyframe>> get_keyframes(const FieldList& l, const void* k,
                                                   std::string_view name) {
  const FieldInfo* f = first_for_keyframes(l, name);
  if (!f || !f->ops->get_keyframes) return std::nullopt;
  return f->ops->get_keyframes(member_of(k, *f), name);
}

bool has_keyframes(const FieldList& l, const void* k, std::string_view name) {
  const FieldInfo* f = first_for_keyframes(l, name);
  return f && f->ops->has_keyframes && f->ops->has_keyframes(member_of(k, *f));
}

void apply_keyframe(const FieldList& l, void* k, std::string_view name, const Keyframe& record) {
  const FieldInfo* f = first_for_keyframes(l, name);
  if (f && f->ops->apply_keyframe) f->ops->apply_keyframe(member_of(k, *f), name, record);
}

void remove_keyframe(const FieldList& l, void* k, std::string_view name, double time) {
  const FieldInfo* f = first_for_keyframes(l, name);
  if (f && f->ops->remove_keyframe) f->ops->remove_keyframe(member_of(k, *f), time);
}

void shift_keyframes(const FieldList& l, void* k, std::string_view name, double offset) {
  const FieldInfo* f = first_for_keyframes(l, name);
  if (f && f->ops->shift_keyframes) f->ops->shift_keyframes(member_of(k, *f), offset);
}

std::optional<PropertyMetadata> get_property_metadata(const FieldList& l, const void*,
                                                      std::string_view name) {
  const FieldInfo* f = first_for_keyframes(l, name);
  if (!f) return std::nullopt;
  PropertyMetadata meta;
  meta.name = f->name;
  meta.default_value = f->meta.default_value;
  if (name == f->name) {
    meta.value_type = f->ops->value_type;
    if (f->ops->tag == FieldValueTag::Enum) meta.enum_options = f->ops->enum_names;
  }
  return meta;
}

void evaluate_fields_with_prefix(const FieldList& l, void* k, const EvaluationContext& ctx,
                                 EntityId layer, std::optional<std::string_view> prefix,
                                 double time) {
  for_each_property_named(l, prefix, [&](const FieldInfo& f, std::string_view name) {
    f.ops->evaluate(member_of(k, f), ctx, layer, name, time, f.meta.keyframes_only);
  });
}

void hash_evaluated_fields_with_prefix(const FieldList& l, const void* k,
                                       const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, std::optional<std::string_view> prefix,
                                       double time) {
  for_each_property_named(l, prefix, [&](const FieldInfo& f, std::string_view name) {
    f.ops->hash_evaluated(member_of(k, f), ctx, layer, name, time, f.meta.keyframes_only, hasher);
  });
}

const ComponentOpsTable kFieldTableOps = {
    nullptr,
    &get_property,
    &set_base_f32,
    &set_base_u32,
    &set_base_bool,
    &set_base_string,
    &get_property_bool,
    &get_property_string,
    &set_property_expression,
    &view_property_f32,
    &access_property_f32,
    &view_property_u32,
    &access_typed<std::uint32_t, FieldValueTag::U32>,
    &view_typed<bool, FieldValueTag::Bool>,
    &access_typed<bool, FieldValueTag::Bool>,
    &view_typed<Vec2, FieldValueTag::Vec2>,
    &access_typed<Vec2, FieldValueTag::Vec2>,
    &view_typed<Color, FieldValueTag::Color>,
    &access_typed<Color, FieldValueTag::Color>,
    &view_typed<ColorValue, FieldValueTag::ColorValue>,
    &access_typed<ColorValue, FieldValueTag::ColorValue>,
    &view_typed<std::string, FieldValueTag::Text>,
    &access_typed<std::string, FieldValueTag::Text>,
    &get_keyframes,
    &has_keyframes,
    &apply_keyframe,
    &remove_keyframe,
    &shift_keyframes,
    &get_property_metadata,
    &evaluate_fields_with_prefix,
    &hash_evaluated_fields_with_prefix,
};

}  // namespace quorble::core::field_ops
