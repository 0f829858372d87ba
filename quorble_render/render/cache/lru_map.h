#pragma once

// A map with a capacity that forgets its least recently used entry first.
// A lookup or insert makes the entry the most recently used; the map hands
// back whatever an insert pushed out so callers can account for it.

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorble::render {

template <class K, class V>
class LruMap {
 public:
  explicit LruMap(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // The entry, now the most recently used; null on a miss.
  V* get(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }
  // The entry without changing its recency; null on a miss.
  const V* peek(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->second;
  }
  std::optional<V> remove(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    V v = std::move(it->second->second);
    order_.erase(it->second);
    index_.erase(it);
    return v;
  }
  // Keys from the most to the least recently used.
  std::vector<K> keys_by_recency() const {
    std::vector<K> keys;
    keys.reserve(order_.size());
    for (const auto& [k, v] : order_) keys.push_back(k);
    return keys;
  }
  // Visits entries from the most to the least recently used.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& [k, v] : order_) f(k, v);
  }

  // Inserts or replaces; returns the values that left the map (the replaced
  // one, or the least recently used one at capacity).
  std::vector<V> insert(const K& key, V value) {
    std::vector<V> out;
    if (auto it = index_.find(key); it != index_.end()) {
      out.push_back(std::move(it->second->second));
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return out;
    }
    if (index_.size() >= capacity_) {
      if (auto removed = pop_oldest()) out.push_back(std::move(*removed));
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(key, order_.begin());
    return out;
  }

  std::optional<V> pop_oldest() {
    if (order_.empty()) return std::nullopt;
    V v = std::move(order_.back().second);
    index_.erase(order_.back().first);
    order_.pop_back();
    return v;
  }

  // Shrinks to `capacity` entries (oldest first) and returns what left.
  std::vector<V> set_capacity(std::size_t capacity) {
    capacity_ = capacity == 0 ? 1 : capacity;
    std::vector<V> out;
    while (index_.size() > capacity_) out.push_back(std::move(*pop_oldest()));
    return out;
  }

  void clear() {
    index_.clear();
    order_.clear();
  }
  std::size_t size() const { return index_.size(); }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return index_.empty(); }

 private:
  std::size_t capacity_;
  std::list<std::pair<K, V>> order_;  // most recently used first
  std::map<K, typename std::list<std::pair<K, V>>::iterator> index_;
};

}  // namespace quorble::render
