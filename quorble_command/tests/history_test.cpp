#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;

// A manual clock for the merge window.
CommandHistory::Clock::time_point g_now{};
CommandHistory::Clock::time_point fake_now() { return g_now; }

// Records what it did in a shared log; merges with a later Step of the same
// key by taking its value.
struct Log {
  std::vector<std::string> events;
  int value = 0;
};

class Step final : public Command {
 public:
  Step(Log& log, std::string key, int value) : log_(&log), key_(std::move(key)), value_(value) {}

  bool fail_execute = false;
  bool fail_undo = false;
  bool noop = false;
  bool without_timeout = false;

  CommandResult execute(core::Composition&) override {
    if (fail_execute) return command_error(key_ + " failed");
    if (!before_) before_ = log_->value;
    log_->value = value_;
    log_->events.push_back("do " + key_);
    return {};
  }
  CommandResult undo(core::Composition&) override {
    if (fail_undo) return command_error(key_ + " undo failed");
    log_->value = before_.value_or(0);
    log_->events.push_back("undo " + key_);
    return {};
  }
  std::string_view id() const override { return "Step"; }
  bool can_merge_with(const Command& later) const override {
    const auto* other = command_as<Step>(later);
    return other != nullptr && other->key_ == key_;
  }
  void merge_with(CommandPtr later) override {
    if (const auto* other = command_as<Step>(*later)) value_ = other->value_;
  }
  bool merge_without_timeout() const override { return without_timeout; }
  bool is_noop() const override { return noop; }

 private:
  Log* log_;
  std::string key_;
  int value_;
  std::optional<int> before_;
};

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = CommandHistory::Clock::time_point{} + 1000s;
    history.set_clock(&fake_now);
  }
  std::unique_ptr<Step> step(std::string key, int value) {
    return std::make_unique<Step>(log, std::move(key), value);
  }
  CommandResult run(std::string key, int value) { return history.execute(step(key, value), comp); }

  Log log;
  core::Composition comp;
  CommandHistory history;
};

TEST_F(HistoryTest, MergeWindowIsStrictlyUnderOneSecond) {
  const struct {
    std::chrono::nanoseconds gap;
    std::size_t entries;
  } cases[] = {{500ms, 1}, {1500ms, 2}, {1s, 2}, {999999999ns, 1}};
  for (const auto& c : cases) {
    CommandHistory h;
    h.set_clock(&fake_now);
    ASSERT_TRUE(h.execute(step("opacity", 1), comp));
    g_now += c.gap;
    ASSERT_TRUE(h.execute(step("opacity", 2), comp));
    EXPECT_EQ(h.undo_count(), c.entries) << c.gap.count();
    EXPECT_EQ(h.revision(), 2u);
  }
}

TEST_F(HistoryTest, MergedEntryUndoesToStateBeforeFirstEdit) {
  ASSERT_TRUE(run("opacity", 1));
  g_now += 300ms;
  ASSERT_TRUE(run("opacity", 2));
  g_now += 300ms;
  ASSERT_TRUE(run("opacity", 3));
  ASSERT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(log.value, 0);
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(log.value, 3);
}

TEST_F(HistoryTest, WithoutTimeoutMergesAfterAnyDelayButNotAfterUndoRedo) {
  auto first = step("offset", 1);
  first->without_timeout = true;
  ASSERT_TRUE(history.execute(std::move(first), comp));
  g_now += 600s;
  ASSERT_TRUE(run("offset", 2));
  EXPECT_EQ(history.undo_count(), 1u);

  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.redo(comp));
  ASSERT_TRUE(run("offset", 3));
  EXPECT_EQ(history.undo_count(), 2u);
}

TEST_F(HistoryTest, NoopAndFailingCommandsLeaveEverythingAlone) {
  ASSERT_TRUE(run("a", 1));
  ASSERT_TRUE(run("b", 2));
  ASSERT_TRUE(history.undo(comp));
  const auto revision = history.revision();
  const auto stack_revision = history.stack_revision();

  auto noop = step("c", 3);
  noop->noop = true;
  ASSERT_TRUE(history.execute(std::move(noop), comp));
  auto failing = step("d", 4);
  failing->fail_execute = true;
  const CommandResult failed = history.execute(std::move(failing), comp);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "d failed");

  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(history.redo_count(), 1u);
  EXPECT_EQ(history.revision(), revision);
  EXPECT_EQ(history.stack_revision(), stack_revision);

  ASSERT_TRUE(run("e", 5));
  EXPECT_EQ(history.redo_count(), 0u);
}

TEST_F(HistoryTest, KeepsAtMostOneHundredEntries) {
  for (int i = 0; i < 101; ++i) {
    g_now += 2s;
    ASSERT_TRUE(run("k" + std::to_string(i), i));
  }
  EXPECT_EQ(history.undo_count(), 100u);
  EXPECT_EQ(history.revision(), 101u);
}

TEST_F(HistoryTest, EmptyStacksAndOpenBatchRefuseUndoRedo) {
  EXPECT_EQ(history.undo(comp).error().message, "Undo stack is empty");
  EXPECT_EQ(history.redo(comp).error().message, "Redo stack is empty");
  history.begin_batch("drag", comp);
  EXPECT_EQ(history.undo(comp).error().message, "Cannot undo during an active command batch");
  EXPECT_EQ(history.redo(comp).error().message, "Cannot redo during an active command batch");
  EXPECT_TRUE(history.batch_open());
}

TEST_F(HistoryTest, BatchClosesIntoOneNamedGroupUndoneLastFirst) {
  history.begin_batch("Align", comp);
  ASSERT_TRUE(run("a", 1));
  g_now += 600s;  // no window inside a batch
  ASSERT_TRUE(run("b", 2));
  ASSERT_TRUE(run("c", 3));
  ASSERT_TRUE(run("a", 4));  // merges into the first "a"
  history.end_batch("Align");
  ASSERT_EQ(history.undo_count(), 1u);
  const auto& entry = static_cast<const ContextualCommand&>(*history.undo_entries().back());
  const auto* group = command_as<CommandGroup>(*entry.command);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Align");
  EXPECT_EQ(group->commands.size(), 3u);
  EXPECT_EQ(entry.id(), "CommandGroup");

  log.events.clear();
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
  EXPECT_EQ(log.value, 0);
}

TEST_F(HistoryTest, BatchOfOneIsThatCommandAndEmptyBatchRestoresRedo) {
  ASSERT_TRUE(run("x", 1));
  ASSERT_TRUE(history.undo(comp));
  history.begin_batch("nothing", comp);
  EXPECT_EQ(history.redo_count(), 0u);
  history.end_batch("nothing");
  EXPECT_EQ(history.redo_count(), 1u);
  EXPECT_EQ(history.undo_count(), 0u);

  history.begin_batch("one", comp);
  ASSERT_TRUE(run("y", 2));
  history.end_batch("one");
  ASSERT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(history.undo_entries().back()->id(), "Step");
}

TEST_F(HistoryTest, BatchesDoNotNestAndOtherCompositionsBypassThem) {
  history.begin_batch("outer", comp);
  history.begin_batch("inner", comp);
  core::Composition other;
  other.id = 7;
  ASSERT_TRUE(history.execute(step("o", 1), other));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(run("a", 2));
  history.end_batch("inner");
  EXPECT_TRUE(history.batch_open());
  history.end_batch("outer");
  EXPECT_FALSE(history.batch_open());
  EXPECT_EQ(history.undo_count(), 2u);
}

TEST_F(HistoryTest, CancelBatchUndoesAndRestoresRedo) {
  ASSERT_TRUE(run("x", 1));
  ASSERT_TRUE(history.undo(comp));
  history.begin_batch("drag", comp);
  ASSERT_TRUE(run("a", 1));
  ASSERT_TRUE(run("b", 2));
  ASSERT_TRUE(run("c", 3));
  log.events.clear();
  const auto cancelled = history.cancel_batch("drag", comp);
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(*cancelled);
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
  EXPECT_EQ(history.redo_count(), 1u);
  EXPECT_FALSE(history.batch_open());
  EXPECT_FALSE(*history.cancel_batch("drag", comp));
}

TEST_F(HistoryTest, FailedCancelRollsBackAndKeepsBatchOpen) {
  history.begin_batch("drag", comp);
  ASSERT_TRUE(run("a", 1));
  auto second = step("b", 2);
  second->fail_undo = true;
  ASSERT_TRUE(history.execute(std::move(second), comp));
  ASSERT_TRUE(run("c", 3));
  log.events.clear();
  const auto cancelled = history.cancel_batch("drag", comp);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message, "b undo failed");
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo c", "do c"}));
  ASSERT_TRUE(history.batch_open());
  EXPECT_EQ(history.batch()->commands.size(), 3u);
}

TEST_F(HistoryTest, GroupMemberFailureUndoesEarlierMembers) {
  std::vector<CommandPtr> members;
  members.push_back(step("a", 1));
  auto failing = step("b", 2);
  failing->fail_execute = true;
  members.push_back(std::move(failing));
  members.push_back(step("c", 3));
  const CommandResult result =
      history.execute(std::make_unique<CommandGroup>("g", std::move(members)), comp);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "b failed");
  EXPECT_EQ(log.events, (std::vector<std::string>{"do a", "undo a"}));
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(HistoryTest, RollbackFailureWrapsTheFirstError) {
  std::vector<CommandPtr> members;
  auto first = step("a", 1);
  first->fail_undo = true;
  members.push_back(std::move(first));
  auto failing = step("b", 2);
  failing->fail_execute = true;
  members.push_back(std::move(failing));
  CommandGroup group("g", std::move(members));
  const CommandResult result = group.execute(comp);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "command rollback also failed: a undo failed");
  ASSERT_NE(result.error().cause, nullptr);
  EXPECT_EQ(result.error().cause->message, "b failed");
}

// A failed undo would fail again on every try; it must not hide the rest.
TEST_F(HistoryTest, FailedUndoDoesNotBlockOlderEntries) {
  ASSERT_TRUE(run("a", 1));
  g_now += 2s;
  auto broken = step("b", 2);
  broken->fail_undo = true;
  ASSERT_TRUE(history.execute(std::move(broken), comp));
  const CommandResult failed = history.undo(comp);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "b undo failed");
  ASSERT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(log.value, 0);
}

TEST_F(HistoryTest, AppendNewerKeepsTheHundredMostRecent) {
  for (int i = 0; i < 70; ++i) {
    g_now += 2s;
    ASSERT_TRUE(run("old" + std::to_string(i), i));
  }
  ASSERT_TRUE(history.undo(comp));
  CommandHistory newer;
  newer.set_clock(&fake_now);
  for (int i = 0; i < 50; ++i) {
    g_now += 2s;
    ASSERT_TRUE(newer.execute(step("new" + std::to_string(i), i), comp));
  }
  const auto revision = history.revision() + newer.revision();
  history.append_newer(std::move(newer));
  EXPECT_EQ(history.undo_count(), 100u);
  EXPECT_EQ(history.redo_count(), 0u);
  EXPECT_EQ(history.revision(), revision);
}

TEST_F(HistoryTest, SquashFoldsTheEntriesIntoOneNamedStep) {
  for (int i = 1; i <= 3; ++i) {
    g_now += 2s;
    ASSERT_TRUE(run("k" + std::to_string(i), i));
  }
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.redo(comp));
  const auto stack_revision = history.stack_revision();
  history.squash("Lua Script");
  ASSERT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(history.redo_count(), 0u);
  EXPECT_EQ(history.stack_revision(), stack_revision + 1);
  const auto& entry = static_cast<const ContextualCommand&>(*history.undo_entries().front());
  const auto* group = command_as<CommandGroup>(*entry.command);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "Lua Script");
  ASSERT_EQ(group->commands.size(), 3u);
  // An edit right after the squash starts a step of its own.
  ASSERT_TRUE(run("k3", 9));
  EXPECT_EQ(history.undo_count(), 2u);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(log.value, 0);
  EXPECT_EQ(log.events.back(), "undo k1");
}

TEST_F(HistoryTest, SquashLeavesASingleEntryOrAnOpenBatchAlone) {
  ASSERT_TRUE(run("k", 1));
  history.squash("Lua Script");
  ASSERT_EQ(history.undo_count(), 1u);
  EXPECT_EQ(command_as<CommandGroup>(
                *static_cast<const ContextualCommand&>(*history.undo_entries().front()).command),
            nullptr);

  g_now += 2s;
  ASSERT_TRUE(run("j", 2));
  history.begin_batch("drag", comp);
  history.squash("Lua Script");
  EXPECT_EQ(history.undo_count(), 2u);
}

TEST_F(HistoryTest, ContextsKeepCompositionsApart) {
  core::Composition other;
  other.id = 3;
  ASSERT_TRUE(run("opacity", 1));
  ASSERT_TRUE(history.execute(step("opacity", 2), other));
  EXPECT_EQ(history.undo_count(), 2u);
}

}  // namespace
}  // namespace quorble::command
