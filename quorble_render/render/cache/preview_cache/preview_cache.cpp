#include "render/cache/preview_cache/preview_cache.h"

#include <algorithm>
#include <limits>
#include <thread>

#include <spdlog/spdlog.h>

#include "render/cache/preview_cache/encoding.h"
#include "render/cache/preview_cache/le.h"

namespace quorble::render::preview_cache {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

template <class... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
  spdlog::warn("[quorble_render::render::cache::preview_cache] {}",
               fmt::format(f, std::forward<Args>(args)...));
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void sat_add(std::uint64_t& a, std::uint64_t n) {
  a = a > std::numeric_limits<std::uint64_t>::max() - n ? std::numeric_limits<std::uint64_t>::max() : a + n;
}
void sat_sub(std::uint64_t& a, std::uint64_t n) { a = a > n ? a - n : 0; }

constexpr std::uint32_t kNoTimeLimit = std::numeric_limits<std::uint32_t>::max();

bool budget_spent(Clock::time_point start, std::uint32_t budget_ns) {
  if (budget_ns == kNoTimeLimit) return false;
  const auto elapsed = Clock::now() - start;
  return elapsed >= std::chrono::seconds(1) || elapsed >= std::chrono::nanoseconds(budget_ns);
}

EncodeTask encode_task_of(L2Entry&& e, std::uint8_t ram_encoding, std::uint64_t generation) {
  EncodeTask t;
  t.encoding = ram_encoding;
  t.frame_idx = e.frame_idx;
  t.width = e.width;
  t.height = e.height;
  t.format = e.format;
  t.generation = generation;
  t.world_hash = e.world_hash;
  t.scope_hash = e.scope_hash;
  t.data = std::move(e.data);
  return t;
}

}  // namespace

bool write_raw_frame_to_texture(const gpu::Queue& queue, const gpu::Texture& target,
                                std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels >= (std::uint64_t{1} << 62)) return false;
  if (width == target.width() && height == target.height() && data.size() == pixels * 4) {
    auto written = queue.write_texture({.texture = target}, std::as_bytes(data),
                                       {.offset = 0, .bytes_per_row = width * 4, .rows_per_image = height},
                                       {width, height, 1});
    if (!written) spdlog::warn("[gpu] preview frame upload failed: {}", written.error().message);
    return true;
  }
  warn("Ignoring preview RGBA frame with invalid size: {} bytes for {}x{} (target {}x{})", data.size(), width,
       height, target.width(), target.height());
  return false;
}

std::unique_ptr<PreviewCache> PreviewCache::create(std::size_t lru_capacity) {
  return std::make_unique<PreviewCache>(lru_capacity, default_disk_root());
}

PreviewCache::PreviewCache(std::size_t lru_capacity, std::optional<fs::path> root, unsigned processors)
    : l1(std::max<std::size_t>(lru_capacity, 1)),
      ram(std::max<std::size_t>(lru_capacity, 1)),
      disk_root(std::move(root)),
      shared(std::make_shared<SharedCacheState>()) {
  workers = std::make_unique<CacheWorkers>(shared, processors);
  if (disk_root) disk_index = load_disk_index(*disk_root);
  for (const auto& [frame, hashes] : disk_index) {
    for (const auto& [hash, meta] : hashes) {
      sat_add(disk_bytes, meta.size_bytes);
      sat_add(disk_entries, 1);
    }
  }
  last_index_save = Clock::now();
}

PreviewCache::~PreviewCache() = default;

std::optional<fs::path> PreviewCache::frame_path(std::uint32_t frame_idx, std::uint64_t world_hash) const {
  if (!disk_root) return std::nullopt;
  return *disk_root / disk_frame_file_name(frame_idx, world_hash);
}

bool PreviewCache::ram_holds(std::uint32_t frame_idx, std::uint64_t world_hash) const {
  const L2Entry* e = ram.map.peek(frame_idx);
  return e && e->world_hash == world_hash;
}

// ---------------------------------------------------------------------------
// GPU tier, lookup, insertion

void PreviewCache::insert_frame(const gpu::Device& device, gpu::CommandEncoder& encoder, std::uint32_t frame_idx,
                                std::uint64_t world_hash, gpu::Texture texture, gpu::TextureView view) {
  stage_l1_to_pending(device, encoder, l1_limit, true);
  (void)l1.insert(frame_idx, L1Entry{std::move(texture), std::move(view), world_hash, scope_hash});
  bump_change();
}

std::pair<PreviewCacheLookup, PreviewCacheTimings> PreviewCache::get_frame_into_with_timings(
    const gpu::Device& device, const gpu::Queue& queue, std::uint32_t frame_idx, std::uint64_t world_hash,
    const gpu::Texture& target) {
  PreviewCacheTimings t;
  const auto t0 = Clock::now();
  if (L1Entry* e = l1.get(frame_idx); e && e->world_hash == world_hash) {
    sat_add(l1_hits, 1);
    t.l1_probe = ms_since(t0);
    return {LookupGpu{e->texture, e->view}, t};
  }
  t.l1_probe = ms_since(t0);

  if (ram_enabled) {
    const auto t1 = Clock::now();
    L2Entry* e = ram.map.get(frame_idx);
    t.l2_probe = ms_since(t1);
    if (e && e->world_hash == world_hash) {
      // The bytes are read in place: nothing touches the RAM map until the
      // upload has copied them, so the copy out of the map is not needed.
      const auto tc = Clock::now();
      const Bytes& data = e->data;
      const std::uint32_t w = e->width, h = e->height;
      const RamEncoding encoding = e->encoding;
      t.ram_clone = ms_since(tc);
      sat_add(l2_hits, 1);
      const std::uint64_t data_len = data.size();
      if (encoding == RamEncoding::Raw || encoding == RamEncoding::Lz4) {
        std::optional<Bytes> decoded;
        std::span<const std::uint8_t> pixels = data;
        if (encoding == RamEncoding::Lz4) {
          const auto td = Clock::now();
          decoded = lz4_decompress_prefixed(data);
          t.decode_cpu = ms_since(td);
          pixels = decoded ? std::span<const std::uint8_t>(*decoded) : std::span<const std::uint8_t>();
        }
        if (encoding == RamEncoding::Raw || decoded) {
          const auto tu = Clock::now();
          if (write_raw_frame_to_texture(queue, target, pixels, w, h)) {
            t.gpu_upload = ms_since(tu);
            return {LookupUploaded{}, t};
          }
        }
      } else if (w == target.width() && h == target.height() && data.size() >= 4) {
        const std::uint32_t pw = get_le<std::uint16_t>(data.data());
        const std::uint32_t ph = get_le<std::uint16_t>(data.data() + 2);
        const auto tu = Clock::now();
        const bool srgb = target.format() == gpu::TextureFormat::Rgba8UnormSrgb ||
                          target.format() == gpu::TextureFormat::Bgra8UnormSrgb;
        const std::uint64_t expected = std::uint64_t{pw / 4} * 8 * (ph / 4);
        const std::uint64_t payload = data.size() - 4;
        if (payload != expected || pw == 0 || ph == 0) {
          warn("Ignoring preview BC1 frame with invalid size: {} bytes, expected {}", payload, expected);
        } else {
          gpu::TextureDescriptor desc;
          desc.label = "BC1 L2 Hit";
          desc.size = {pw, ph, 1};
          desc.format = srgb ? gpu::TextureFormat::Bc1RgbaUnormSrgb : gpu::TextureFormat::Bc1RgbaUnorm;
          desc.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
          if (auto tex = device.create_texture(desc)) {
            auto written = queue.write_texture(
                {.texture = *tex}, std::as_bytes(std::span(data).subspan(4)),
                {.offset = 0, .bytes_per_row = pw / 4 * 8, .rows_per_image = ph / 4}, {pw, ph, 1});
            auto view = tex->create_view();
            if (written && view) {
              t.gpu_upload = ms_since(tu);
              return {LookupBc1{*tex, *view}, t};
            }
          }
        }
      }
      discard_invalid_l2_entry(frame_idx, world_hash, w, h, data_len);
    }
  }

  // Disk tier.
  if (auto path = frame_path(frame_idx, world_hash)) {
    const bool known = regular_file_size(*path).has_value() ||
                       (disk_index.count(frame_idx) && disk_index.at(frame_idx).count(world_hash));
    const auto tr = Clock::now();
    auto file = read_file_nofollow(*path);
    std::optional<ParsedDiskFrame> parsed;
    if (file) parsed = parse_disk_frame(*file, target.width(), target.height());
    t.disk_read = ms_since(tr);
    std::optional<Bytes> pixels;
    if (parsed) {
      const auto td = Clock::now();
      pixels = read_disk_frame_pixels(*parsed);
      t.decode_cpu += ms_since(td);
    }
    if (pixels) {
      const auto tt = Clock::now();
      touch_disk_frame(frame_idx, world_hash);
      t.disk_touch = ms_since(tt);
      const auto tu = Clock::now();
      if (write_raw_frame_to_texture(queue, target, *pixels, target.width(), target.height())) {
        t.gpu_upload += ms_since(tu);
        sat_add(disk_hits, 1);
        return {LookupUploaded{}, t};
      }
      warn("Ignoring preview disk frame {} with invalid RGBA size: {} bytes", frame_idx, pixels->size());
    } else if (known) {
      warn("Quarantining corrupt preview cache frame {} with hash {:016x}", frame_idx, world_hash);
      remove_disk_entry(frame_idx, world_hash);
      disk_index_dirty = true;
    }
  }
  sat_add(misses, 1);
  return {LookupMiss{}, t};
}

bool PreviewCache::has_frame(std::uint32_t frame_idx, std::uint64_t world_hash) const {
  if (const L1Entry* e = l1.peek(frame_idx); e && e->world_hash == world_hash) return true;
  if (ram_enabled && ram_holds(frame_idx, world_hash)) return true;
  return disk_has_frame(frame_idx, world_hash);
}

bool PreviewCache::has_frame_index(std::uint32_t frame_idx) const {
  if (l1.contains(frame_idx)) return true;
  if (ram_enabled && ram.map.contains(frame_idx)) return true;
  return disk_index.count(frame_idx) != 0;
}

std::optional<Bytes> PreviewCache::try_queue_background_raw_frame(std::uint32_t frame_idx, std::uint64_t world_hash,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  gpu::TextureFormat format, Bytes data) {
  if (background_writes_paused.load(std::memory_order_acquire) || memory_pressure != 0) return data;
  if (data.size() != std::uint64_t{width} * height * 4) return data;
  L2Entry entry = make_l2_entry(std::move(data), RamEncoding::Raw, frame_idx, world_hash, scope_hash, width,
                                height, format);
  if (!queue_disk_frame_write_with_background_generation(
          entry, true, shared->background_write_generation.load(std::memory_order_acquire))) {
    return std::move(entry.data);
  }
  if (ram_enabled) {
    workers->try_encode(
        encode_task_of(std::move(entry), ram_encoding, shared->ram_generation.load(std::memory_order_acquire)));
  }
  return std::nullopt;
}

bool PreviewCache::has_pending_background_work() {
  {
    std::lock_guard lock(shared->completed_l2.mutex);
    if (!shared->completed_l2.items.empty()) return true;
  }
  if (!pending_restores.empty() || !pending_evictions.empty() || !pending_disk_writes.empty()) return true;
  std::lock_guard lock(shared->completed_disk_writes.mutex);
  return !shared->completed_disk_writes.items.empty();
}

std::set<std::uint32_t> PreviewCache::get_gpu_cached_frames() const {
  std::set<std::uint32_t> out;
  l1.for_each([&](std::uint32_t k, const L1Entry&) { out.insert(k); });
  return out;
}

std::set<std::uint32_t> PreviewCache::get_ram_cached_frames() const {
  std::set<std::uint32_t> out;
  ram.map.for_each([&](std::uint32_t k, const L2Entry&) { out.insert(k); });
  return out;
}

std::set<std::uint32_t> PreviewCache::get_gpu_cached_frames_matching(
    const std::map<std::uint32_t, std::uint64_t>& expected) const {
  std::set<std::uint32_t> out;
  l1.for_each([&](std::uint32_t k, const L1Entry& e) {
    if (auto it = expected.find(k); it != expected.end() && it->second == e.world_hash) out.insert(k);
  });
  return out;
}

std::set<std::uint32_t> PreviewCache::get_ram_cached_frames_matching(
    const std::map<std::uint32_t, std::uint64_t>& expected) const {
  std::set<std::uint32_t> out;
  ram.map.for_each([&](std::uint32_t k, const L2Entry& e) {
    if (auto it = expected.find(k); it != expected.end() && it->second == e.world_hash) out.insert(k);
  });
  return out;
}

void PreviewCache::set_scope_hash(std::uint64_t hash) {
  const std::uint64_t old = scope_hash;
  scope_hash = hash;
  if (hash == old) return;
  reset_disk_preload_queue();
  clear_completed_l2();
}

// ---------------------------------------------------------------------------
// RAM tier

void PreviewCache::discard_invalid_l2_entry(std::uint32_t frame_idx, std::uint64_t world_hash, std::uint32_t width,
                                            std::uint32_t height, std::uint64_t data_len) {
  const L2Entry* e = ram.map.peek(frame_idx);
  if (!e || e->world_hash != world_hash || e->width != width || e->height != height || e->data.size() != data_len) {
    return;
  }
  auto removed = ram.map.remove(frame_idx);
  sat_sub(ram.used_bytes, removed->byte_size);
  bump_change();
  warn("Discarding invalid preview RAM frame {}: {} bytes for {}x{}", frame_idx, data_len, width, height);
}

void PreviewCache::insert_ram_entry(L2Entry entry) {
  const std::uint32_t idx = entry.frame_idx;
  const std::uint64_t size = entry.byte_size;
  // Whatever leaves the map here (the replaced entry, or the least recent one
  // when the map is at its entry capacity) leaves the byte count too.
  for (const L2Entry& gone : ram.map.insert(idx, std::move(entry))) sat_sub(ram.used_bytes, gone.byte_size);
  sat_add(ram.used_bytes, size);
  evict_l2_if_needed();
}

void PreviewCache::clear_completed_l2() {
  std::lock_guard lock(shared->completed_l2.mutex);
  shared->completed_l2.items.clear();
}

std::optional<CompletedL2Entry> PreviewCache::take_completed_l2() {
  std::lock_guard lock(shared->completed_l2.mutex);
  auto& items = shared->completed_l2.items;
  if (items.empty()) return std::nullopt;
  auto take = [&](std::size_t i) {
    CompletedL2Entry r = std::move(items[i]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    return r;
  };
  if (pending_restores.empty()) return take(items.size() - 1);
  const std::uint32_t m = pending_restores.begin()->first;
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].frame_idx == m && pending_restores.count({items[i].frame_idx, items[i].world_hash})) return take(i);
  }
  for (std::size_t i = items.size(); i-- > 0;) {
    if (!pending_restores.count({items[i].frame_idx, items[i].world_hash})) return take(i);
  }
  return std::nullopt;
}

std::size_t PreviewCache::drain_completed_l2_budget(std::size_t max_items, std::uint32_t time_budget_ns) {
  const auto start = Clock::now();
  std::size_t handled = 0;
  auto& diag = diag_counters();
  while (handled < max_items) {
    auto result = take_completed_l2();
    if (!result) break;
    const bool requested = pending_restores.erase({result->frame_idx, result->world_hash}) != 0;
    if (result->generation != shared->ram_generation.load(std::memory_order_acquire)) {
      // stale: dropped
    } else if (!result->entry) {
      if (requested) {
        diag_add(diag.invalid);
        switch (result->status) {
          case kStatusFileMissing: diag_add(diag.file_missing); break;
          case kStatusIoError: diag_add(diag.file_io_error); break;
          case kStatusSizeMismatch: diag_add(diag.size_mismatch); break;
          default: diag_add(diag.data_invalid); break;
        }
      }
      remove_disk_entry(result->frame_idx, result->world_hash);
    } else if (ram_enabled) {
      insert_ram_entry(std::move(*result->entry));
      if (requested) diag_add(diag.restored);
    }
    ++handled;
    if (budget_spent(start, time_budget_ns)) break;
  }
  if (handled > 0 && ram_enabled) bump_change();
  return handled;
}

void PreviewCache::evict_l2_if_needed() {
  std::uint64_t moved = 0;
  while (ram.used_bytes > l2_budget_bytes && !ram.map.empty()) {
    const std::uint32_t oldest = ram.map.keys_by_recency().back();
    L2Entry e = *ram.map.remove(oldest);
    if (!queue_disk_frame_write_with_background_generation(e, false, 0)) {
      (void)ram.map.insert(oldest, std::move(e));
      break;
    }
    sat_sub(ram.used_bytes, e.byte_size);
    ++moved;
  }
  if (moved > 0) {
    sat_add(evictions, moved);
    bump_change();
  }
}

void PreviewCache::release_pending_evictions() {
  pending_evictions.clear();
  pending_eviction_bytes = 0;
}

std::size_t PreviewCache::apply_memory_pressure(std::uint8_t level, std::optional<std::uint32_t> keep) {
  memory_pressure = level;
  if (level == 0) return 0;
  reset_disk_preload_queue();
  clear_completed_l2();
  release_pending_evictions();
  const std::uint64_t target = level == 2 ? 0 : l2_budget_bytes / 2;
  std::size_t removed = 0;
  auto keys = ram.map.keys_by_recency();
  for (auto it = keys.rbegin(); it != keys.rend() && ram.used_bytes > target; ++it) {
    if (keep && *it == *keep) continue;
    auto e = ram.map.remove(*it);
    sat_sub(ram.used_bytes, e->byte_size);
    ++removed;
  }
  if (level == 2) {
    for (std::uint32_t k : l1.keys_by_recency()) {
      if (keep && k == *keep) continue;
      (void)l1.remove(k);
      ++removed;
    }
  }
  if (removed > 0) {
    sat_add(evictions, removed);
    bump_change();
  }
  return removed;
}

void PreviewCache::clear_memory() {
  reset_disk_preload_queue();
  const bool held = !l1.empty() || !ram.map.empty();
  l1.clear();
  ram.map.clear();
  release_pending_evictions();
  clear_completed_l2();
  ram.used_bytes = 0;
  l1_hits = l2_hits = disk_hits = misses = evictions = 0;
  if (held) bump_change();
}

void PreviewCache::set_ram_cache_enabled(bool enabled) {
  if (enabled == ram_enabled) return;
  ram_enabled = enabled;
  if (!enabled) {
    demote_all_ram_frames_to_disk();
    clear_completed_l2();
    pending_restores.clear();
  }
  bump_change();
}

bool PreviewCache::ram_has_headroom() const {
  std::uint64_t need = ram.used_bytes;
  sat_add(need, kRamHeadroom);
  return need < l2_budget_bytes;
}

// ---------------------------------------------------------------------------
// Staging and read-back

void PreviewCache::stage_l1_to_pending(const gpu::Device& device, gpu::CommandEncoder& encoder, std::uint32_t limit,
                                       bool throttled) {
  std::uint64_t removed = 0;
  while (l1.size() > limit) {
    const std::uint32_t idx = l1.keys_by_recency().back();
    L1Entry e = *l1.remove(idx);
    ++removed;
    if (ram_holds(idx, e.world_hash)) continue;
    const std::uint32_t w = e.texture.width(), h = e.texture.height();
    const std::uint32_t ppr = (w * 4 + 255) & ~255u;
    const std::uint64_t size = std::uint64_t{ppr} * h;
    if (throttled && (size > kStagingByteLimit || pending_evictions.size() >= 2 ||
                      pending_eviction_bytes + size > kStagingByteLimit)) {
      continue;
    }
    auto buffer = device.create_buffer(
        {.label = "Preview L1->L2 Staging", .size = size, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    if (!buffer) {
      spdlog::warn("[gpu] Device::create_buffer: {}", buffer.error().message);
      continue;
    }
    auto copied = encoder.copy_texture_to_buffer({.texture = e.texture},
                                                 {.buffer = *buffer, .layout = {0, ppr, h}}, {w, h, 1});
    if (!copied) {
      spdlog::warn("[gpu] CommandEncoder::copy_texture_to_buffer: {}", copied.error().message);
      continue;
    }
    PendingEviction p;
    p.buffer = *buffer;
    p.map_state = std::make_shared<std::atomic<std::uint8_t>>(0);
    p.world_hash = e.world_hash;
    p.scope_hash = e.scope_hash;
    p.frame_idx = idx;
    p.padded_bytes_per_row = ppr;
    p.width = w;
    p.height = h;
    p.format = e.texture.format();
    pending_evictions.push_back(std::move(p));
    sat_add(pending_eviction_bytes, size);
  }
  if (removed > 0) {
    sat_add(evictions, removed);
    bump_change();
  }
}

void PreviewCache::handle_readback(PendingEviction& p) {
  if (ram_holds(p.frame_idx, p.world_hash)) return;
  if (p.map_state->load(std::memory_order_acquire) == 3) {
    warn("Preview cache readback map failed for frame {}", p.frame_idx);
    return;
  }
  auto mapped = p.buffer.mapped_range();
  if (!mapped) {
    warn("Preview cache readback map failed for frame {}", p.frame_idx);
    return;
  }
  Bytes pixels(std::size_t{p.width} * p.height * 4);
  const auto* src = reinterpret_cast<const std::uint8_t*>(mapped->data());
  for (std::uint32_t r = 0; r < p.height; ++r) {
    std::memcpy(pixels.data() + std::size_t{r} * p.width * 4, src + std::size_t{r} * p.padded_bytes_per_row,
                std::size_t{p.width} * 4);
  }
  p.buffer.unmap();
  L2Entry entry = make_l2_entry(std::move(pixels), RamEncoding::Raw, p.frame_idx, p.world_hash, p.scope_hash, p.width,
                                p.height, p.format);
  if (!queue_disk_frame_write_with_background_generation(entry, false, 0)) diag_add(diag_counters().write_failed);
  if (ram_enabled) {
    workers->try_encode(
        encode_task_of(std::move(entry), ram_encoding, shared->ram_generation.load(std::memory_order_acquire)));
  }
}

void PreviewCache::flush_pending_evictions(const gpu::Device& device, double budget_ms) {
  const bool budgeted = budget_ms > 0;
  if (budgeted) drain_completed_disk_writes_budget(32, 500000);
  else drain_completed_disk_writes_budget(std::numeric_limits<std::size_t>::max(), kNoTimeLimit);
  if (background_writes_paused.load(std::memory_order_acquire)) {
    drain_completed_l2_budget(16, 1500000);
    return;
  }
  if (budgeted) drain_completed_l2_budget(16, 1500000);
  else drain_completed_l2_budget(std::numeric_limits<std::size_t>::max(), kNoTimeLimit);
  if (pending_evictions.empty()) return;
  std::stable_sort(pending_evictions.begin(), pending_evictions.end(),
                   [](const PendingEviction& a, const PendingEviction& b) { return a.frame_idx < b.frame_idx; });
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double, std::milli>(budgeted ? budget_ms : 0));
  while (!pending_evictions.empty()) {
    std::size_t n = 1;
    if (!budgeted) {
      const std::uint32_t block = pending_evictions.front().frame_idx / 30;
      while (n < pending_evictions.size() && pending_evictions[n].frame_idx / 30 == block) ++n;
    }
    std::vector<PendingEviction> batch(std::make_move_iterator(pending_evictions.begin()),
                                       std::make_move_iterator(pending_evictions.begin() + static_cast<std::ptrdiff_t>(n)));
    pending_evictions.erase(pending_evictions.begin(), pending_evictions.begin() + static_cast<std::ptrdiff_t>(n));
    for (const auto& p : batch) sat_sub(pending_eviction_bytes, p.staging_bytes());
    for (auto& p : batch) {
      if (ram_holds(p.frame_idx, p.world_hash)) continue;
      std::uint8_t idle = 0;
      if (p.map_state->compare_exchange_strong(idle, 1)) {
        auto state = p.map_state;
        auto requested = p.buffer.map_async(gpu::MapMode::Read, 0, 0, [state](gpu::Result<void> r) {
          state->store(r ? 2 : 3, std::memory_order_release);
        });
        if (!requested) p.map_state->store(3, std::memory_order_release);
      }
    }
    auto polled = device.poll(budgeted ? gpu::PollMode::Poll : gpu::PollMode::Wait);
    if (!polled) {
      spdlog::critical("[gpu] Device::poll: {}", polled.error().message);
      std::abort();
    }
    bool waiting = false;
    for (const auto& p : batch) {
      if (!ram_holds(p.frame_idx, p.world_hash) && p.map_state->load(std::memory_order_acquire) < 2) waiting = true;
    }
    if (waiting) {
      for (const auto& p : batch) sat_add(pending_eviction_bytes, p.staging_bytes());
      pending_evictions.insert(pending_evictions.begin(), std::make_move_iterator(batch.begin()),
                               std::make_move_iterator(batch.end()));
      return;
    }
    for (auto& p : batch) handle_readback(p);
    if (budgeted && Clock::now() >= deadline) return;
  }
}

// ---------------------------------------------------------------------------
// Disk tier

bool PreviewCache::disk_has_frame(std::uint32_t frame_idx, std::uint64_t world_hash) const {
  if (auto it = disk_index.find(frame_idx); it != disk_index.end() && it->second.count(world_hash)) return true;
  auto path = frame_path(frame_idx, world_hash);
  return path && regular_file_size(*path).has_value();
}

void PreviewCache::touch_disk_frame(std::uint32_t frame_idx, std::uint64_t world_hash) {
  auto it = disk_index.find(frame_idx);
  if (it == disk_index.end()) return;
  auto jt = it->second.find(world_hash);
  if (jt == it->second.end()) return;
  jt->second.last_accessed_unix_secs = unix_now_secs();
  disk_index_dirty = true;
}

bool PreviewCache::remove_disk_entry(std::uint32_t frame_idx, std::uint64_t world_hash) {
  if (auto path = frame_path(frame_idx, world_hash)) {
    std::error_code ec;
    fs::remove(*path, ec);
  }
  auto it = disk_index.find(frame_idx);
  if (it == disk_index.end()) return false;
  auto jt = it->second.find(world_hash);
  if (jt == it->second.end()) return false;
  sat_sub(disk_bytes, jt->second.size_bytes);
  sat_sub(disk_entries, 1);
  it->second.erase(jt);
  if (it->second.empty()) disk_index.erase(it);
  disk_index_dirty = true;
  return true;
}

void PreviewCache::insert_disk_index_entry(std::uint32_t frame_idx, std::uint64_t world_hash, DiskEntryMeta meta) {
  auto& slot = disk_index[frame_idx];
  if (auto it = slot.find(world_hash); it != slot.end()) {
    if (disk_bytes < it->second.size_bytes) {
      disk_bytes = meta.size_bytes;
    } else {
      disk_bytes -= it->second.size_bytes;
      sat_add(disk_bytes, meta.size_bytes);
    }
    it->second = meta;
  } else {
    slot.emplace(world_hash, meta);
    sat_add(disk_bytes, meta.size_bytes);
    sat_add(disk_entries, 1);
  }
  disk_index_dirty = true;
}

DiskIndexFile PreviewCache::disk_index_snapshot() const {
  DiskIndexFile file;
  file.version = kDiskIndexVersion;
  for (const auto& [frame, hashes] : disk_index) {
    for (const auto& [hash, m] : hashes) {
      file.entries.push_back({frame, hash, m.size_bytes, m.last_accessed_unix_secs, m.scope_hash});
    }
  }
  return file;
}

void PreviewCache::evict_disk_if_needed() {
  std::uint64_t removed = 0;
  while (disk_bytes > disk_budget_bytes) {
    std::optional<FramePair> oldest;
    std::uint64_t oldest_time = 0;
    for (const auto& [frame, hashes] : disk_index) {
      for (const auto& [hash, m] : hashes) {
        if (!oldest || m.last_accessed_unix_secs < oldest_time) {
          oldest = FramePair{frame, hash};
          oldest_time = m.last_accessed_unix_secs;
        }
      }
    }
    if (!oldest || !remove_disk_entry(oldest->first, oldest->second)) break;
    ++removed;
  }
  sat_add(evictions, removed);
  diag_add(diag_counters().disk_evicted, removed);
  queue_disk_index_save_if_due();
}

void PreviewCache::queue_disk_index_save_if_due() {
  if (background_writes_paused.load(std::memory_order_acquire) || !disk_index_dirty || !disk_root) return;
  if (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - last_index_save).count() < 2) return;
  if (!workers->running() || !workers->index_sender_present()) return;
  DiskIndexWriteTask task{*disk_root / kIndexFileName, disk_index_snapshot(), nullptr};
  if (workers->try_queue_index_write(task) == PushResult::Ok) {
    disk_index_dirty = false;
    last_index_save = Clock::now();
  } else {
    workers->metrics().dropped.fetch_add(1, std::memory_order_relaxed);
  }
}

bool PreviewCache::queue_disk_frame_write_with_background_generation(const L2Entry& entry, bool background,
                                                                     std::uint64_t generation) {
  if (entry.data.empty()) return false;
  const FramePair key{entry.frame_idx, entry.world_hash};
  if (disk_has_frame(key.first, key.second) || pending_disk_writes.count(key)) return true;
  auto path = frame_path(key.first, key.second);
  std::optional<Bytes> pixels;
  if (path) pixels = decompress_entry(entry);
  if (!pixels) return false;
  DiskWriteTask task{background, generation,       std::move(*pixels), *path,       entry.world_hash,
                     entry.scope_hash, entry.frame_idx, entry.width,  entry.height};
  if (workers->try_queue_disk_write(task)) {
    pending_disk_writes[key] = {background, generation};
    if (cache_diagnostics_enabled() && background) diag_pending_write_scopes[key] = entry.scope_hash;
    return true;
  }
  diag_add(diag_counters().write_failed);
  return false;
}

std::uint64_t PreviewCache::advance_background_disk_write_generation() {
  const std::uint64_t gen = shared->background_write_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
  const bool diag = cache_diagnostics_enabled();
  std::vector<FramePair> collected;
  for (auto it = pending_disk_writes.begin(); it != pending_disk_writes.end();) {
    if (it->second.background) {
      if (diag) collected.push_back(it->first);
      it = pending_disk_writes.erase(it);
    } else {
      ++it;
    }
  }
  {
    std::lock_guard lock(shared->completed_disk_writes.mutex);
    auto& items = shared->completed_disk_writes.items;
    for (auto it = items.begin(); it != items.end();) {
      if (!it->background) {
        ++it;
        continue;
      }
      const FramePair key{it->frame_idx, it->world_hash};
      if (diag) collected.push_back(key);
      const bool indexed = disk_index.count(key.first) && disk_index.at(key.first).count(key.second);
      if (!indexed) {
        if (auto path = frame_path(key.first, key.second)) {
          std::error_code ec;
          if (fs::remove(*path, ec)) diag_add(diag_counters().write_deleted);
        }
      }
      it = items.erase(it);
    }
  }
  if (diag) {
    std::uint64_t other_scope = 0;
    for (const auto& key : collected) {
      if (auto it = diag_pending_write_scopes.find(key); it != diag_pending_write_scopes.end()) {
        if (it->second != scope_hash) ++other_scope;
        diag_pending_write_scopes.erase(it);
      }
    }
    diag_add(diag_counters().write_cancelled, collected.size());
    diag_add(diag_counters().write_cancelled_other_scope, other_scope);
  }
  return gen;
}

std::size_t PreviewCache::drain_completed_disk_writes_budget(std::size_t max_items, std::uint32_t time_budget_ns) {
  const auto start = Clock::now();
  std::size_t taken = 0;
  bool inserted = false;
  while (taken < max_items) {
    std::optional<DiskWriteCompleted> r;
    {
      std::lock_guard lock(shared->completed_disk_writes.mutex);
      auto& items = shared->completed_disk_writes.items;
      if (!items.empty()) {
        r = items.back();
        items.pop_back();
      }
    }
    if (!r) break;
    ++taken;
    const FramePair key{r->frame_idx, r->world_hash};
    if (auto it = pending_disk_writes.find(key); it != pending_disk_writes.end()) {
      const bool matches = it->second.background == r->background &&
                           (!r->background || it->second.generation == r->generation);
      if (matches) {
        pending_disk_writes.erase(it);
        diag_pending_write_scopes.erase(key);
      }
    }
    const bool current =
        !r->background || r->generation == shared->background_write_generation.load(std::memory_order_acquire);
    if (current) {
      if (r->size > 0) {
        insert_disk_index_entry(key.first, key.second, {r->size, unix_now_secs(), r->scope_hash});
        inserted = true;
      } else {
        diag_add(diag_counters().write_failed);
      }
    } else {
      const bool indexed = disk_index.count(key.first) && disk_index.at(key.first).count(key.second);
      if (!indexed && !pending_disk_writes.count(key)) {
        if (auto path = frame_path(key.first, key.second)) {
          std::error_code ec;
          if (fs::remove(*path, ec)) diag_add(diag_counters().write_deleted);
        }
      }
    }
    if (budget_spent(start, time_budget_ns)) break;
  }
  if (inserted) evict_disk_if_needed();
  return taken;
}

std::size_t PreviewCache::flush_pending_disk_writes_for_persistence(std::chrono::nanoseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  constexpr auto all = std::numeric_limits<std::size_t>::max();
  std::size_t total = drain_completed_disk_writes_budget(all, kNoTimeLimit);
  while (!pending_disk_writes.empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    total += drain_completed_disk_writes_budget(all, kNoTimeLimit);
  }
  if (!pending_disk_writes.empty()) {
    warn("Preview Disk cache persistence timed out with {} writes still in flight", pending_disk_writes.size());
  }
  return total + drain_completed_disk_writes_budget(all, kNoTimeLimit);
}

std::set<std::uint32_t> PreviewCache::get_disk_cached_frames_for_scope(std::uint64_t scope) const {
  std::set<std::uint32_t> out;
  if (scope == 0) return out;
  for (const auto& [frame, hashes] : disk_index) {
    for (const auto& [hash, m] : hashes) {
      if (m.scope_hash == scope) {
        out.insert(frame);
        break;
      }
    }
  }
  return out;
}

std::set<std::uint32_t> PreviewCache::get_disk_cached_frames_matching(
    const std::map<std::uint32_t, std::uint64_t>& expected) {
  std::set<std::uint32_t> out;
  for (const auto& [frame, hash] : expected) {
    if (auto it = disk_index.find(frame); it != disk_index.end()) {
      if (auto jt = it->second.find(hash); jt != it->second.end()) {
        if (jt->second.scope_hash == scope_hash) out.insert(frame);
        continue;
      }
    }
    if (pending_disk_writes.count({frame, hash})) continue;
    auto path = frame_path(frame, hash);
    if (!path) continue;
    if (auto size = regular_file_size(*path)) {
      insert_disk_index_entry(frame, hash, {*size, unix_now_secs(), scope_hash});
      out.insert(frame);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Preload and demotion

std::pair<std::size_t, std::size_t> PreviewCache::queue_disk_preload_frames(std::span<const FramePair> candidates,
                                                                            std::uint32_t width,
                                                                            std::uint32_t height,
                                                                            gpu::TextureFormat format,
                                                                            std::size_t max_requests) {
  std::size_t requests = 0, consumed = 0;
  if (max_requests == 0 || !ram_enabled) return {0, 0};
  for (const auto& [frame, hash] : candidates) {
    if (requests >= max_requests || !ram_has_headroom()) break;
    if (ram_holds(frame, hash) || pending_restores.count({frame, hash})) {
      ++consumed;
      continue;
    }
    if (!disk_has_frame(frame, hash)) {
      diag_add(diag_counters().missing);
      ++consumed;
      continue;
    }
    DiskPreloadTask task;
    task.path = *frame_path(frame, hash);
    task.generation = shared->ram_generation.load(std::memory_order_acquire);
    task.world_hash = hash;
    task.scope_hash = scope_hash;
    task.format = format;
    task.frame_idx = frame;
    task.width = width;
    task.height = height;
    task.bc1 = ram_encoding == 1;
    if (workers->try_queue_preload(std::move(task)) != CacheWorkers::PreloadPush::Ok) break;
    touch_disk_frame(frame, hash);
    pending_restores.insert({frame, hash});
    ++requests;
    ++consumed;
  }
  diag_add(diag_counters().queued, requests);
  return {requests, consumed};
}

void PreviewCache::reset_disk_preload_queue() {
  shared->ram_generation.fetch_add(1, std::memory_order_acq_rel);
  workers->clear_preload_queue();
  diag_add(diag_counters().cancelled, pending_restores.size());
  pending_restores.clear();
}

std::size_t PreviewCache::demote(std::vector<std::uint32_t> frames) {
  std::size_t moved = 0;
  for (std::uint32_t idx : frames) {
    auto e = ram.map.remove(idx);
    if (!e) continue;
    if (!queue_disk_frame_write_with_background_generation(*e, false, 0)) {
      (void)ram.map.insert(idx, std::move(*e));
      break;
    }
    sat_sub(ram.used_bytes, e->byte_size);
    ++moved;
  }
  if (moved > 0) bump_change();
  return moved;
}

std::size_t PreviewCache::demote_all_ram_frames_to_disk() { return demote(ram.map.keys_by_recency()); }

std::size_t PreviewCache::demote_ram_frames_farther_than(std::uint32_t centre, std::uint32_t distance,
                                                         std::size_t max_frames) {
  std::vector<std::uint32_t> frames;
  for (std::uint32_t idx : ram.map.keys_by_recency()) {
    if (frames.size() >= max_frames) break;
    const std::uint32_t d = idx > centre ? idx - centre : centre - idx;
    if (d > distance) frames.push_back(idx);
  }
  return demote(std::move(frames));
}

std::size_t PreviewCache::demote_all_ram_frames_to_disk_sync() {
  std::size_t moved = 0;
  auto& diag = diag_counters();
  std::vector<L2Entry> retained;
  for (std::uint32_t idx : ram.map.keys_by_recency()) {
    L2Entry e = *ram.map.remove(idx);
    const FramePair key{idx, e.world_hash};
    auto path = frame_path(idx, e.world_hash);
    if (e.data.empty() || pending_disk_writes.count(key) || !path) {
      retained.push_back(std::move(e));
      continue;
    }
    const bool was_indexed = disk_index.count(idx) && disk_index.at(idx).count(e.world_hash);
    if (auto size = regular_file_size(*path)) {
      if (!was_indexed) insert_disk_index_entry(idx, e.world_hash, {*size, unix_now_secs(), e.scope_hash});
    } else {
      auto pixels = decompress_entry(e);
      bool ok = false;
      if (pixels) {
        const Bytes file = encode_disk_frame(*pixels, e.width, e.height);
        const bool dir_ok = create_private_dirs(*disk_root);
        ok = dir_ok && write_file_nofollow(*path, file);
        if (!ok) diag_add(diag.write_failed);
        if (ok) {
          insert_disk_index_entry(idx, e.world_hash, {file.size(), unix_now_secs(), e.scope_hash});
          if (was_indexed) diag_add(diag.repaired_disk_files);
          evict_disk_if_needed();
        }
      }
      if (!ok) {
        retained.push_back(std::move(e));
        continue;
      }
    }
    sat_sub(ram.used_bytes, e.byte_size);
    ++moved;
  }
  // Put retained frames back keeping their relative recency (least recent
  // first, so the most recent ends on top).
  for (auto it = retained.rbegin(); it != retained.rend(); ++it) {
    diag_add(diag.ram_retained_on_demote);
    const std::uint32_t idx = it->frame_idx;
    (void)ram.map.insert(idx, std::move(*it));
  }
  evict_disk_if_needed();
  if (disk_root && workers->running() && workers->index_sender_present()) {
    auto ack = std::make_shared<Ack>();
    DiskIndexWriteTask task{*disk_root / kIndexFileName, disk_index_snapshot(), ack};
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    for (;;) {
      const PushResult r = workers->try_queue_index_write(task);
      if (r == PushResult::Ok) {
        if (ack->wait_until(deadline)) {
          disk_index_dirty = false;
          last_index_save = Clock::now();
        }
        break;
      }
      if (r == PushResult::Full && Clock::now() < deadline) {
        std::this_thread::yield();
        continue;
      }
      workers->metrics().dropped.fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  if (moved > 0) bump_change();
  return moved;
}

void PreviewCache::persist_for_exit(const gpu::Device& device) {
  if (!l1.empty()) {
    auto encoder = device.create_command_encoder("Preview cache exit staging");
    if (encoder) {
      stage_l1_to_pending(device, *encoder, 0, false);
      auto commands = encoder->finish();
      if (!commands || !device.queue().submit(*commands)) {
        spdlog::warn("[gpu] preview cache exit staging could not be submitted");
        release_pending_evictions();
      }
    }
  }
  background_writes_paused.store(false, std::memory_order_release);
  flush_pending_evictions(device, 0);
  flush_pending_disk_writes_for_persistence(std::chrono::seconds(1));
  demote_all_ram_frames_to_disk_sync();
}

}  // namespace quorble::render::preview_cache
