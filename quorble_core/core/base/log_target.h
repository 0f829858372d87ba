#pragma once

#include <memory>

namespace spdlog {
class logger;
}

namespace quorble::core {

// The logger of a module path such as "quorble_render::render::renderer":
// the registered one when it exists, otherwise a clone of the default logger
// registered under that name, so that whoever configures or watches logging
// (a log panel, a test's capture) finds it by its target whichever side
// asked first. Safe to call from several threads at once.
std::shared_ptr<spdlog::logger> target_logger(const char* target);

}  // namespace quorble::core
