#pragma once

#include <concepts>
#include <optional>

// The value contract of every type an animated property (Property<T>) holds.
//
// Keyframe evaluation blends two keyframe values with `lerp`; the generated
// by-name property access of components reads and writes any property as one
// f32 (`get_channel`, `set_channel`, `to_f32_scalar`, `from_f32_scalar`) so
// expressions, the inspector and keyframe commands can treat every property
// as numbers; the lenient project reader turns a stored value that does not
// read in its own JSON form into a Lua value and converts it with
// `from_lua_value`.
//
// How a new value type joins the contract:
//   1. Specialise `quorble::core::Animatable<T>` (in the header that defines
//      T, or one included beside it) with these static members:
//        static T lerp(const T& a, const T& b, float t);
//            blend from a (t = 0) to b (t = 1); t may lie outside 0..1.
//        static float get_channel(const T& v, char channel);
//        static void set_channel(T& v, char channel, float x);
//            letters the type does not know leave v unchanged; a non-finite
//            x must leave v unchanged too.
//        static std::optional<float> to_f32_scalar(const T& v);
//        static std::optional<T> from_f32_scalar(float x);
//            nothing for a non-finite x unless the type has a finite answer.
//        static std::optional<T> from_lua_value(lua_State* L, int index);
//            reads the Lua value at `index` (any valid stack index); leaves
//            the stack as found; never raises (every Lua call that can
//            raise runs under lua_pcall); never yields a non-finite value.
//        static bool is_finite(const T& v);
//            false when any f32/f64 inside v is NaN or infinite, or any text
//            inside is not valid UTF-8; properties refuse such values at
//            every entry.
//   2. Give T an operator== (IEEE float comparison) and value semantics
//      (copies are deep).
//   3. `static_assert(AnimatableValue<T>)` next to the specialisation.
// Property<T> then works for T with no further registration.
//
// Channel letters are 'x', 'y', 'z' for vectors and 'r', 'g', 'b', 'a' for
// colours.

struct lua_State;

namespace quorble::core {

template <class T>
struct Animatable;  // specialised per value type

template <class T>
concept AnimatableValue =
    std::copyable<T> && std::equality_comparable<T> &&
    requires(const T& a, const T& b, T& m, float t, char c, lua_State* L, int idx) {
      { Animatable<T>::lerp(a, b, t) } -> std::same_as<T>;
      { Animatable<T>::get_channel(a, c) } -> std::same_as<float>;
      { Animatable<T>::set_channel(m, c, t) } -> std::same_as<void>;
      { Animatable<T>::to_f32_scalar(a) } -> std::same_as<std::optional<float>>;
      { Animatable<T>::from_f32_scalar(t) } -> std::same_as<std::optional<T>>;
      { Animatable<T>::from_lua_value(L, idx) } -> std::same_as<std::optional<T>>;
      { Animatable<T>::is_finite(a) } -> std::same_as<bool>;
    };

}  // namespace quorble::core
