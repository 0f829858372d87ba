#pragma once

// The by-name float results of one composition. Every frame the property
// system empties it and refills it with the same keys, so it is an
// open-addressed table that keeps its slots when cleared: a steady frame
// allocates nothing. Its size is capped; reaching the cap empties it
// (results are recomputed on demand), so readers that never clear it
// cannot grow it without bound.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorble::core {

template <class Key, class Hash>
class FloatResultMap {
 public:
  static constexpr std::size_t kMaxEntries = std::size_t{1} << 20;

  const float* find(const Key& key) const noexcept {
    if (size_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash{}(key) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }

  bool contains(const Key& key) const noexcept { return find(key) != nullptr; }

  void insert_or_assign(const Key& key, float value) {
    if (size_ >= kMaxEntries) clear();
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash{}(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot{key, value, true};
        ++size_;
        return;
      }
      if (s.key == key) {
        s.value = value;
        return;
      }
    }
  }

  // Keeps the slots.
  void clear() noexcept {
    if (size_ == 0) return;
    for (Slot& s : slots_) s.used = false;
    size_ = 0;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

 private:
  struct Slot {
    Key key{};
    float value = 0.0f;
    bool used = false;
  };

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    size_ = 0;
    for (const Slot& s : old) {
      if (s.used) insert_or_assign(s.key, s.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace quorble::core
