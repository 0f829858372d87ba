#pragma once

// The undo history of one composition. Every undoable edit is a Command:
// it applies itself to the composition, takes itself back, and may absorb
// a later command of its kind so that a drag or a run of keystrokes stays
// one undo step. The history keeps executed entries (at most 100) and
// undone ones, merges quick successive edits, and collects named batches
// into one entry.
//
// A command names layers by EntityId and properties by text path, never by
// reference into the composition, so it stays valid between runs. A
// command's concrete type is reached with dynamic_cast.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/error.h"

namespace quorble::core {
class Composition;
}

namespace quorble::command {

class Command {
 public:
  virtual ~Command() = default;

  // Called on the first run and on every redo. The first run records what
  // undo needs; an error means nothing was changed.
  virtual CommandResult execute(core::Composition& composition) = 0;
  virtual CommandResult undo(core::Composition& composition) = 0;
  // The command type's name without the suffix "Command".
  virtual std::string_view id() const = 0;
  // Asked of the earlier command with the later one; true promises that
  // merge_with absorbs the later command completely.
  virtual bool can_merge_with(const Command& /*later*/) const { return false; }
  // Folds the later (already executed) command's result into this one's
  // record; applies nothing to the composition.
  virtual void merge_with(std::unique_ptr<Command> /*later*/) {}
  virtual bool merge_without_timeout() const { return false; }
  // Asked right after a successful first execute: true when nothing changed.
  virtual bool is_noop() const { return false; }
};

using CommandPtr = std::unique_ptr<Command>;

// Casts a command to its concrete type, or nullptr.
template <class T>
const T* command_as(const Command& command) {
  return dynamic_cast<const T*>(&command);
}

// Undoes the commands last to first as one unit: when one fails, the ones
// already undone are executed again (in forward order) and the first error
// is returned, wrapped in "undo rollback also failed: ..." when that
// rollback failed too.
CommandResult undo_commands_atomically(std::vector<CommandPtr>& commands,
                                       core::Composition& composition);

// How the history stores an entry: the command with the id of the
// composition it ran against (none for id 0), so entries of different
// compositions never merge.
class ContextualCommand final : public Command {
 public:
  ContextualCommand(std::optional<std::uint32_t> context, CommandPtr command)
      : context(context), command(std::move(command)) {}

  std::optional<std::uint32_t> context;
  CommandPtr command;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return command->id(); }
  bool can_merge_with(const Command& later) const override;
  bool merge_without_timeout() const override { return command->merge_without_timeout(); }
  bool is_noop() const override { return command->is_noop(); }
};

// Several commands executed, undone, merged and tested as one step.
class CommandGroup final : public Command {
 public:
  CommandGroup(std::string name, std::vector<CommandPtr> commands)
      : name(std::move(name)), commands(std::move(commands)) {}

  std::string name;
  std::vector<CommandPtr> commands;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "CommandGroup"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override;
  bool is_noop() const override;
};

struct CommandBatch {
  std::string name;
  std::vector<CommandPtr> commands;
  std::vector<CommandPtr> saved_redo;
  std::optional<std::uint32_t> context;
};

class CommandHistory {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  CommandHistory() = default;
  CommandHistory(CommandHistory&&) noexcept = default;
  CommandHistory& operator=(CommandHistory&&) noexcept = default;

  CommandResult execute(CommandPtr command, core::Composition& composition);
  CommandResult undo(core::Composition& composition);
  CommandResult redo(core::Composition& composition);

  // Batches do not nest: a begin while one is open is ignored.
  void begin_batch(std::string_view name, const core::Composition& composition);
  void end_batch(std::string_view name);
  // True when the named batch was open and has been undone and discarded.
  tl::expected<bool, CommandError> cancel_batch(std::string_view name,
                                                core::Composition& composition);
  // Appends the newer history's undo entries after this one's own.
  void append_newer(CommandHistory newer);
  // Folds everything recorded so far into one step, as after a script run:
  // the redo entries go, no later edit may merge into what is there, and
  // two or more undo entries (with no batch open) become one CommandGroup
  // named `label` holding them oldest first.
  void squash(std::string_view label);
  // Forgets the undone entries (an edit taken back for good).
  void discard_redo() noexcept { redo_stack_.clear(); }

  std::size_t undo_count() const noexcept { return undo_stack_.size(); }
  std::size_t redo_count() const noexcept { return redo_stack_.size(); }
  bool batch_open() const noexcept { return batch_.has_value(); }
  std::uint64_t revision() const noexcept { return revision_; }
  std::uint64_t stack_revision() const noexcept { return stack_revision_; }
  const std::deque<CommandPtr>& undo_entries() const noexcept { return undo_stack_; }
  const std::vector<CommandPtr>& redo_entries() const noexcept { return redo_stack_; }
  const std::optional<CommandBatch>& batch() const noexcept { return batch_; }

  // The merge window is measured on this clock; tests replace it.
  void set_clock(Now now) noexcept { now_ = now; }

  static constexpr std::size_t kMaxEntries = 100;
  static constexpr std::chrono::nanoseconds kMergeWindow = std::chrono::seconds(1);

 private:
  void trim();

  std::deque<CommandPtr> undo_stack_;
  std::vector<CommandPtr> redo_stack_;
  std::optional<CommandBatch> batch_;
  std::optional<Clock::time_point> last_execute_;
  std::uint64_t revision_ = 0;
  std::uint64_t stack_revision_ = 0;
  Now now_ = &Clock::now;
};

}  // namespace quorble::command
