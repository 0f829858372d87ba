#pragma once

// One running user script: a sandboxed Lua state, the script compiled into
// a coroutine, and the shared application every API call acts on. The
// shell resumes it once per frame until it finishes, waits when it asks to
// wait, and takes the application back with into_context.
//
// Safety: the script never reaches process control (os.execute, io.popen,
// os.exit, os.getenv, os.setlocale), loads text chunks only, runs on an
// allocator with a byte cap, and cannot outrun its instruction budget, not
// even by catching the error or by moving its loop into a coroutine of its
// own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "api/lua/application_cell.h"
#include "api/session/application.h"

struct lua_State;

namespace quorble::api::lua {

// The state's default memory cap.
inline constexpr std::size_t kDefaultScriptMemoryLimit = std::size_t{1} << 30;
// Hook granularity and counter increment.
inline constexpr int kInstructionHookCount = 1000;
// The longest wait a script may ask for (about 31 years); anything longer
// could not be added to a clock time safely.
inline constexpr double kMaxWaitSeconds = 1e9;

struct ScriptWaiting {
  double seconds = 0.0;
};
struct ScriptFinished {};
using ScriptStatus = std::variant<ScriptWaiting, ScriptFinished>;

struct ScriptRuntime;

class ScriptSession {
 public:
  // Fails (dropping the application) when the limit is 0, the prelude fails
  // or the script does not compile; nothing of the script runs here.
  static tl::expected<ScriptSession, std::string> new_with_instruction_limit(
      std::string_view source, session::Application app, std::uint64_t max_instructions,
      std::size_t max_memory_bytes = kDefaultScriptMemoryLimit);

  // Builds the state around an already shared application. Without an
  // instruction limit no budget hook is installed, without a memory limit
  // the allocator only counts (the benchmarks compare both ways).
  static tl::expected<ScriptSession, std::string> from_wrapper_internal(
      std::string_view source, SharedApplication app, std::optional<std::uint64_t> max_instructions,
      std::optional<std::size_t> max_memory_bytes);

  ScriptSession(ScriptSession&&) noexcept;
  ScriptSession& operator=(ScriptSession&&) noexcept;
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;
  ~ScriptSession();

  // Runs the script until it waits, returns or fails. The caller must hold
  // no borrow of the application meanwhile.
  tl::expected<ScriptStatus, std::string> resume();

  // Closes the state (finalizing every handle the script kept) and hands
  // the application back.
  tl::expected<session::Application, std::string> into_context() &&;

  // The application between resumes.
  const SharedApplication& application() const noexcept { return app_; }

  // Instructions counted so far (in steps of the hook granularity).
  std::uint64_t instructions_executed() const noexcept;
  // Bytes the Lua state holds now.
  std::size_t memory_in_use() const noexcept;

 private:
  ScriptSession() = default;

  // Declared before the state: the allocator and hook read it until the
  // state is closed.
  std::unique_ptr<ScriptRuntime> runtime_;
  lua_State* L_ = nullptr;
  int coroutine_ref_ = 0;
  SharedApplication app_;
  bool file_access_fitted_ = false;

  void close_state() noexcept;
};

}  // namespace quorble::api::lua
