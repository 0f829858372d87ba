#pragma once

// Saving the project as a single-file package with chosen media embedded,
// on a short-lived thread that owns a detached copy of the project. The
// result comes back over a one-message channel the share panel polls.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <tl/expected.hpp>

#include "app/worker_thread.h"
#include "core/project/project.h"

namespace quorble::app {

// The path written, or the error's outermost message.
using PackageSaveResult = tl::expected<std::filesystem::path, std::string>;

// The share flow's state of the save in flight.
struct PackageSaveState {
  std::optional<OneShotReceiver<PackageSaveResult>> receiver;
  bool saving = false;
  std::optional<std::string> status;
};

// Shared by every package-save worker. Workers write one at a time, and a
// worker whose destination was asked for again later gives up before
// writing, so an abandoned save never replaces a newer package.
class PackageSaveOrder {
 public:
  // A new generation for the destination (as the writer will name it).
  std::uint64_t claim(const std::filesystem::path& destination);
  bool is_latest(const std::filesystem::path& destination, std::uint64_t generation);
  std::mutex& writing() { return writing_; }

 private:
  std::mutex writing_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::uint64_t> latest_;
  std::uint64_t next_ = 0;
};

// The writer used by workers; tests replace it.
using PackageWriter = std::function<PackageSaveResult(const core::Project&, const std::filesystem::path&,
                                                      const std::set<std::uint64_t>&)>;
PackageSaveResult write_project_package(const core::Project& project, const std::filesystem::path& destination,
                                        const std::set<std::uint64_t>& embed);

// Starts the detached worker; an error text when no thread could be
// started (the sender is dropped, the receiver then reads as closed).
tl::expected<void, std::string> start_package_save(std::shared_ptr<PackageSaveOrder> order, core::Project copy,
                                                   std::filesystem::path destination, std::set<std::uint64_t> embed,
                                                   OneShotSender<PackageSaveResult> sender,
                                                   PackageWriter writer = write_project_package);

}  // namespace quorble::app
