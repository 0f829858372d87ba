#include "command/history.h"

#include <algorithm>

#include "core/composition/composition.h"

namespace quorble::command {

namespace {

std::optional<std::uint32_t> context_of(const core::Composition& composition) {
  if (composition.id == 0) return std::nullopt;
  return composition.id;
}

}  // namespace

CommandResult undo_commands_atomically(std::vector<CommandPtr>& commands,
                                       core::Composition& composition) {
  for (std::size_t k = commands.size(); k-- > 0;) {
    CommandResult undone = commands[k]->undo(composition);
    if (undone) continue;
    for (std::size_t j = k + 1; j < commands.size(); ++j) {
      CommandResult again = commands[j]->execute(composition);
      if (!again) {
        return tl::unexpected(CommandError::with_context(
            "undo rollback also failed: " + again.error().message, std::move(undone.error())));
      }
    }
    return undone;
  }
  return {};
}

// ---- ContextualCommand ----------------------------------------------------------------

CommandResult ContextualCommand::execute(core::Composition& composition) {
  return command->execute(composition);
}

CommandResult ContextualCommand::undo(core::Composition& composition) {
  return command->undo(composition);
}

bool ContextualCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<ContextualCommand>(later);
  return other != nullptr && other->context == context &&
         command->can_merge_with(*other->command);
}

// ---- CommandGroup ----------------------------------------------------------------------

CommandResult CommandGroup::execute(core::Composition& composition) {
  for (std::size_t k = 0; k < commands.size(); ++k) {
    CommandResult done = commands[k]->execute(composition);
    if (done) continue;
    for (std::size_t j = k; j-- > 0;) {
      CommandResult undone = commands[j]->undo(composition);
      if (!undone) {
        return tl::unexpected(CommandError::with_context(
            "command rollback also failed: " + undone.error().message, std::move(done.error())));
      }
    }
    return done;
  }
  return {};
}

CommandResult CommandGroup::undo(core::Composition& composition) {
  return undo_commands_atomically(commands, composition);
}

bool CommandGroup::can_merge_with(const Command& later) const {
  const auto* other = command_as<CommandGroup>(later);
  if (other == nullptr || other->name != name || other->commands.size() != commands.size()) {
    return false;
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!commands[i]->can_merge_with(*other->commands[i])) return false;
  }
  return true;
}

void CommandGroup::merge_with(CommandPtr later) {
  auto* other = dynamic_cast<CommandGroup*>(later.get());
  if (other == nullptr) return;
  const std::size_t n = std::min(commands.size(), other->commands.size());
  for (std::size_t i = 0; i < n; ++i) commands[i]->merge_with(std::move(other->commands[i]));
}

bool CommandGroup::merge_without_timeout() const {
  return std::any_of(commands.begin(), commands.end(),
                     [](const CommandPtr& c) { return c->merge_without_timeout(); });
}

bool CommandGroup::is_noop() const {
  return std::all_of(commands.begin(), commands.end(),
                     [](const CommandPtr& c) { return c->is_noop(); });
}

// ---- CommandHistory --------------------------------------------------------------------

void CommandHistory::trim() {
  while (undo_stack_.size() > kMaxEntries) undo_stack_.pop_front();
}

CommandResult CommandHistory::execute(CommandPtr command, core::Composition& composition) {
  if (CommandResult done = command->execute(composition); !done) return done;
  if (command->is_noop()) return {};
  const std::optional<std::uint32_t> context = context_of(composition);

  if (batch_ && batch_->context == context) {
    std::vector<CommandPtr>& members = batch_->commands;
    auto it = std::find_if(members.rbegin(), members.rend(),
                           [&](const CommandPtr& c) { return c->can_merge_with(*command); });
    if (it != members.rend()) {
      (*it)->merge_with(std::move(command));
    } else {
      members.push_back(std::move(command));
    }
    ++revision_;
    last_execute_ = now_();
    redo_stack_.clear();
    return {};
  }

  auto wrapper = std::make_unique<ContextualCommand>(context, std::move(command));
  const Clock::time_point now = now_();
  bool merged = false;
  if (!undo_stack_.empty() && last_execute_) {
    Command& last = *undo_stack_.back();
    const bool without_timeout =
        last.merge_without_timeout() || wrapper->merge_without_timeout();
    const auto elapsed = std::max(Clock::duration::zero(), now - *last_execute_);
    const bool within = elapsed < kMergeWindow;
    if ((within || without_timeout) && last.can_merge_with(*wrapper)) {
      // Every entry on the stack is a ContextualCommand; the wrapped
      // commands merge directly.
      static_cast<ContextualCommand&>(last).command->merge_with(std::move(wrapper->command));
      merged = true;
    }
  }
  if (!merged) {
    undo_stack_.push_back(std::move(wrapper));
    ++stack_revision_;
    trim();
  }
  ++revision_;
  last_execute_ = now;
  redo_stack_.clear();
  return {};
}

CommandResult CommandHistory::undo(core::Composition& composition) {
  if (batch_) return command_error("Cannot undo during an active command batch");
  if (undo_stack_.empty()) return command_error("Undo stack is empty");
  CommandPtr entry = std::move(undo_stack_.back());
  undo_stack_.pop_back();
  if (CommandResult undone = entry->undo(composition); !undone) {
    // An entry whose undo fails would fail again on every later try and
    // hide every older entry behind it; it is dropped (its error reported)
    // so the rest of the history stays reachable.
    last_execute_.reset();
    ++stack_revision_;
    return undone;
  }
  redo_stack_.push_back(std::move(entry));
  last_execute_.reset();
  ++revision_;
  ++stack_revision_;
  return {};
}

CommandResult CommandHistory::redo(core::Composition& composition) {
  if (batch_) return command_error("Cannot redo during an active command batch");
  if (redo_stack_.empty()) return command_error("Redo stack is empty");
  CommandPtr entry = std::move(redo_stack_.back());
  redo_stack_.pop_back();
  if (CommandResult done = entry->execute(composition); !done) {
    redo_stack_.push_back(std::move(entry));
    return done;
  }
  undo_stack_.push_back(std::move(entry));
  last_execute_.reset();
  ++revision_;
  ++stack_revision_;
  return {};
}

void CommandHistory::begin_batch(std::string_view name, const core::Composition& composition) {
  if (batch_) return;
  batch_.emplace();
  batch_->name.assign(name);
  batch_->context = context_of(composition);
  batch_->saved_redo = std::move(redo_stack_);
  redo_stack_.clear();
}

void CommandHistory::end_batch(std::string_view name) {
  if (!batch_ || batch_->name != name) return;
  CommandBatch batch = std::move(*batch_);
  batch_.reset();
  if (batch.commands.empty()) {
    redo_stack_ = std::move(batch.saved_redo);
    return;
  }
  CommandPtr entry;
  if (batch.commands.size() == 1) {
    entry = std::move(batch.commands.front());
  } else {
    entry = std::make_unique<CommandGroup>(batch.name, std::move(batch.commands));
  }
  undo_stack_.push_back(std::make_unique<ContextualCommand>(batch.context, std::move(entry)));
  ++stack_revision_;
  last_execute_.reset();
  trim();
}

tl::expected<bool, CommandError> CommandHistory::cancel_batch(std::string_view name,
                                                              core::Composition& composition) {
  if (!batch_ || batch_->name != name) return false;
  if (CommandResult undone = undo_commands_atomically(batch_->commands, composition); !undone) {
    return tl::unexpected(std::move(undone.error()));
  }
  redo_stack_ = std::move(batch_->saved_redo);
  batch_.reset();
  last_execute_.reset();
  ++revision_;
  return true;
}

void CommandHistory::append_newer(CommandHistory newer) {
  for (CommandPtr& entry : newer.undo_stack_) undo_stack_.push_back(std::move(entry));
  trim();
  redo_stack_.clear();
  if (newer.last_execute_) last_execute_ = newer.last_execute_;
  revision_ += newer.revision_;
  stack_revision_ += newer.stack_revision_;
}

void CommandHistory::squash(std::string_view label) {
  redo_stack_.clear();
  last_execute_.reset();
  if (batch_ || undo_stack_.size() < 2) return;
  // The group keeps the context of the oldest entry, so the stack still
  // holds only ContextualCommand entries.
  const std::optional<std::uint32_t> context =
      static_cast<const ContextualCommand&>(*undo_stack_.front()).context;
  std::vector<CommandPtr> drained;
  drained.reserve(undo_stack_.size());
  for (CommandPtr& entry : undo_stack_) drained.push_back(std::move(entry));
  undo_stack_.clear();
  undo_stack_.push_back(std::make_unique<ContextualCommand>(
      context, std::make_unique<CommandGroup>(std::string(label), std::move(drained))));
  ++stack_revision_;
}

}  // namespace quorble::command
