#pragma once

namespace quorble::core {

// The product name as shown to users and written into diagnostics.
inline constexpr const char* kProductName = "Quorble";

const char* version_string();

}  // namespace quorble::core
