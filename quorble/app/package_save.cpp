#include "app/package_save.h"

#include <exception>
#include <thread>

#include "api/project/saving.h"
#include "app/native_dialog.h"
#include "core/base/detached_work.h"

namespace quorble::app {

namespace {
// The writer keeps a ".quorble" extension in any letter case and forces it
// otherwise: two requests that end in the same file share a key.
std::filesystem::path package_key(const std::filesystem::path& destination) {
  return force_extension(destination, "quorble").lexically_normal();
}
}  // namespace

std::uint64_t PackageSaveOrder::claim(const std::filesystem::path& destination) {
  std::lock_guard lock(mutex_);
  const std::uint64_t generation = ++next_;
  latest_[package_key(destination)] = generation;
  return generation;
}

bool PackageSaveOrder::is_latest(const std::filesystem::path& destination, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  const auto it = latest_.find(package_key(destination));
  return it != latest_.end() && it->second == generation;
}

PackageSaveResult write_project_package(const core::Project& project, const std::filesystem::path& destination,
                                        const std::set<std::uint64_t>& embed) {
  auto written = api::project::save_project_package_with_revision(project, destination, embed);
  if (!written) return tl::unexpected(written.error().text());
  return written->path;
}

tl::expected<void, std::string> start_package_save(std::shared_ptr<PackageSaveOrder> order, core::Project copy,
                                                   std::filesystem::path destination, std::set<std::uint64_t> embed,
                                                   OneShotSender<PackageSaveResult> sender, PackageWriter writer) {
  const std::uint64_t generation = order->claim(destination);
  try {
    std::thread([order = std::move(order), copy = std::move(copy), destination = std::move(destination),
                 embed = std::move(embed), sender = std::move(sender), writer = std::move(writer),
                 generation]() mutable {
      const core::DetachedWorkScope detached_work;
      enter_background_thread("quorble-package");
      std::lock_guard writing(order->writing());
      if (!order->is_latest(destination, generation)) {
        (void)sender.send(tl::unexpected(std::string("a newer save of the same package replaced this one")));
        return;
      }
      // A dropped receiver (newer save, reset share flow) discards the
      // result silently.
      (void)sender.send(writer(copy, destination, embed));
    }).detach();
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
  return {};
}

}  // namespace quorble::app
