#include "core/base/version.h"

namespace quorble::core {

const char* version_string() { return "0.1.0"; }

}  // namespace quorble::core
