#pragma once

// What the expression of a path-stack property points at. A path property
// takes no computed value: its expression either names another layer's path
// property in the expression language's reference form, Layer("name").path
// (the name in double or single quotes, no escapes, exactly as the
// composition writes references), or names a property of the same layer.

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorble::core {

// Links are followed by recursion, one level per layer reached; a project
// chaining more layers than this would exhaust the thread's stack. The link
// that would go deeper counts as closing a cycle.
inline constexpr std::size_t kMaxPathLinkDepth = 256;

struct PathLinkTarget {
  // The referenced layer's name; none for a property of the same layer.
  std::optional<std::string_view> layer;
  std::string_view property;

  bool operator==(const PathLinkTarget&) const = default;
};

// White space around the text is ignored. A reference reads the name up to
// the quote that matches the opening one and needs ")." right after it; the
// rest is the property. None for an empty text, a reference without its
// closing quote or ").", and a reference naming no property. The views
// point into `expression`.
std::optional<PathLinkTarget> parse_path_link(std::string_view expression) noexcept;

}  // namespace quorble::core
