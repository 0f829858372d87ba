#pragma once

// A bounded map that evicts its least recently used entry. Copies keep the
// entries and their recency order.

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace quorble::core {

template <class K, class V, class Hash = std::hash<K>>
class LruMap {
 public:
  explicit LruMap(std::size_t capacity) : capacity_(capacity) { index_.reserve(capacity); }

  LruMap(const LruMap& other) : capacity_(other.capacity_) {
    index_.reserve(capacity_);
    // Least recently used first, so each insert becomes the most recent.
    for (auto it = other.entries_.rbegin(); it != other.entries_.rend(); ++it) {
      put(it->first, it->second);
    }
  }
  LruMap& operator=(const LruMap& other) {
    if (this != &other) {
      LruMap copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  LruMap(LruMap&&) noexcept = default;
  LruMap& operator=(LruMap&&) noexcept = default;

  // The value, made most recently used; nullptr when absent.
  V* get(const K& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->second;
  }
  // Inserts or overwrites as the most recent entry, evicting the least
  // recent one when full.
  void put(const K& key, V value) {
    if (V* existing = get(key)) {
      *existing = std::move(value);
      return;
    }
    if (capacity_ == 0) return;
    if (entries_.size() >= capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(value));
    index_.emplace(key, entries_.begin());
  }
  void clear() {
    entries_.clear();
    index_.clear();  // keeps its buckets
  }
  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }
  // Most recent first.
  const std::list<std::pair<K, V>>& entries() const { return entries_; }

 private:
  std::size_t capacity_;
  std::list<std::pair<K, V>> entries_;
  std::unordered_map<K, typename std::list<std::pair<K, V>>::iterator, Hash> index_;
};

}  // namespace quorble::core
