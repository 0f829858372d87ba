#pragma once

// The toolkit context as the editor sees it: Dear ImGui's context plus our
// own per-context memory and style record. Memory entries are typed: an
// entry read as another type than it holds counts as absent. The memory is
// guarded by a read-write lock; every access takes it only for the access.

#include <any>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "ui/toolkit/accessibility.h"
#include "ui/toolkit/interact.h"
#include "ui/toolkit/layers.h"
#include "ui/toolkit/style.h"

struct ImGuiContext;

namespace quorble::ui::toolkit {

// Keys are salts (fixed numbers chosen by the owner of the entry), never
// labels.
using MemoryKey = uint64_t;

class Context {
 public:
  // Borrows the toolkit context (null for a context without one, as in
  // tests of the memory alone).
  explicit Context(ImGuiContext* imgui = nullptr) : imgui_(imgui), serial_(next_serial()) {}
  // A gone context must not stay the one the widgets of the last frame
  // were bound to (`bind_frame_input`).
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ImGuiContext* imgui() const { return imgui_; }
  // Unique per context for the whole run, so that per-frame caches of
  // widgets never mistake a new context for a gone one.
  uint64_t serial() const { return serial_; }

  template <class T>
  std::optional<T> get(MemoryKey key) const {
    std::shared_lock lock(mutex_);
    const auto it = memory_.find(key);
    if (it == memory_.end()) return std::nullopt;
    if (const T* value = std::any_cast<T>(&it->second)) return *value;
    return std::nullopt;
  }

  // Reads a value in place, without a copy: `read(const T&)` runs under the
  // read lock when the entry holds a T; returns whether it did.
  template <class T, class F>
  bool visit(MemoryKey key, F&& read) const {
    std::shared_lock lock(mutex_);
    const auto it = memory_.find(key);
    if (it == memory_.end()) return false;
    const T* value = std::any_cast<T>(&it->second);
    if (!value) return false;
    std::forward<F>(read)(*value);
    return true;
  }

  template <class T>
  void set(MemoryKey key, T value) {
    std::unique_lock lock(mutex_);
    memory_[key] = std::move(value);
  }

  void remove(MemoryKey key) {
    std::unique_lock lock(mutex_);
    memory_.erase(key);
  }

  // The style record; `update_style` changes it under the write lock and
  // installs it in the toolkit's style.
  // The frame's layers, the interact helper and the accessibility tree that
  // every panel of this context shares. Main thread only, like the frame.
  Layers& layers() { return layers_; }
  const Layers& layers() const { return layers_; }
  Interaction& interaction() { return interaction_; }
  const Interaction& interaction() const { return interaction_; }
  AccessibilityTree& accessibility() { return accessibility_; }
  const AccessibilityTree& accessibility() const { return accessibility_; }

  Style style() const {
    std::shared_lock lock(mutex_);
    return style_;
  }
  template <class F>
  void update_style(F&& change) {
    Style installed;
    {
      std::unique_lock lock(mutex_);
      std::forward<F>(change)(style_);
      installed = style_;
    }
    if (imgui_) install_style(installed, imgui_);
  }

 private:
  static uint64_t next_serial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
  }

  ImGuiContext* imgui_ = nullptr;
  uint64_t serial_ = 0;
  mutable std::shared_mutex mutex_;
  std::unordered_map<MemoryKey, std::any> memory_;
  Style style_;
  Layers layers_;
  Interaction interaction_;
  AccessibilityTree accessibility_;
};

}  // namespace quorble::ui::toolkit
