// Queue writes, submission, completion tracking and polling.
//
// One timeline semaphore counts submissions: submission n signals n, so "has
// submission n finished" is one counter read and waiting with a time-out is
// one vkWaitSemaphores call.
#include <shaderc/shaderc.h>

#include <algorithm>
#include <cstring>

#include "render/gpu/vk_internal.h"

namespace quorble::render::gpu {
namespace detail {
namespace {

constexpr uint64_t kStagingChunkBytes = 4ull << 20;
constexpr size_t kMaxFreeStagingChunks = 8;

uint64_t align_up(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

void destroy_chunk(VkDevice device, StagingChunk* chunk) {
  vkDestroyBuffer(device, chunk->buffer, nullptr);
  vkFreeMemory(device, chunk->memory, nullptr);
  delete chunk;
}

Result<StagingChunk*> create_chunk(DeviceImpl& dev, uint64_t size) {
  auto chunk = std::make_unique<StagingChunk>();
  chunk->size = size;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  VkResult r = vkCreateBuffer(dev.device, &info, nullptr, &chunk->buffer);
  if (r != VK_SUCCESS) return vk_fail("vkCreateBuffer (staging)", r);
  VkMemoryRequirements req{};
  vkGetBufferMemoryRequirements(dev.device, chunk->buffer, &req);
  const int32_t type = dev.memory_type(
      req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0);
  if (type < 0) {
    vkDestroyBuffer(dev.device, chunk->buffer, nullptr);
    return fail(ErrorKind::Unsupported, "the device has no host-visible coherent memory");
  }
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = static_cast<uint32_t>(type);
  r = vkAllocateMemory(dev.device, &alloc, nullptr, &chunk->memory);
  if (r != VK_SUCCESS) {
    vkDestroyBuffer(dev.device, chunk->buffer, nullptr);
    return vk_fail("vkAllocateMemory (staging)", r);
  }
  vkBindBufferMemory(dev.device, chunk->buffer, chunk->memory, 0);
  void* mapped = nullptr;
  r = vkMapMemory(dev.device, chunk->memory, 0, VK_WHOLE_SIZE, 0, &mapped);
  if (r != VK_SUCCESS) {
    destroy_chunk(dev.device, chunk.release());
    return vk_fail("vkMapMemory (staging)", r);
  }
  chunk->mapped = static_cast<std::byte*>(mapped);
  return chunk.release();
}

Result<VkCommandPool> acquire_pool_locked(DeviceImpl& dev) {
  if (!dev.command_pools_free.empty()) {
    VkCommandPool pool = dev.command_pools_free.back();
    dev.command_pools_free.pop_back();
    return pool;
  }
  VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  info.queueFamilyIndex = dev.queue_family;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkResult r = vkCreateCommandPool(dev.device, &info, nullptr, &pool);
  if (r != VK_SUCCESS) return vk_fail("vkCreateCommandPool", r);
  return pool;
}

Result<std::shared_ptr<CommandBufferImpl>> begin_with_pool(DeviceImpl& dev,
                                                            std::shared_ptr<DeviceImpl> owner,
                                                            VkCommandPool pool) {
  auto out = std::make_shared<CommandBufferImpl>();
  out->device = std::move(owner);
  out->pool = pool;
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkResult r = vkAllocateCommandBuffers(dev.device, &alloc, &out->cb);
  if (r != VK_SUCCESS) return vk_fail("vkAllocateCommandBuffers", r);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  r = vkBeginCommandBuffer(out->cb, &begin);
  if (r != VK_SUCCESS) return vk_fail("vkBeginCommandBuffer", r);
  // Command buffers of one submission are not ordered against each other
  // without a dependency; this one orders it after everything before it.
  full_barrier(out->cb);
  return out;
}

}  // namespace

DeviceImpl::~DeviceImpl() {
  if (device == VK_NULL_HANDLE) return;
  vkDeviceWaitIdle(device);
  for (VkCommandPool pool : command_pools_free) vkDestroyCommandPool(device, pool, nullptr);
  for (StagingChunk* chunk : staging_free) destroy_chunk(device, chunk);
  for (StagingChunk* chunk : pending_staging) destroy_chunk(device, chunk);
  for (DescriptorPoolChunk* chunk : descriptor_all) {
    vkDestroyDescriptorPool(device, chunk->pool, nullptr);
    delete chunk;
  }
  if (timeline != VK_NULL_HANDLE) vkDestroySemaphore(device, timeline, nullptr);
  if (shader_compiler) shaderc_compiler_release(static_cast<shaderc_compiler_t>(shader_compiler));
  vkDestroyDevice(device, nullptr);
}

void DeviceImpl::release_command_pool(VkCommandPool pool) {
  vkResetCommandPool(device, pool, 0);
  std::lock_guard lock(mutex);
  command_pools_free.push_back(pool);
}

Result<std::shared_ptr<CommandBufferImpl>> DeviceImpl::begin_commands() {
  VkCommandPool pool = VK_NULL_HANDLE;
  {
    std::lock_guard lock(mutex);
    if (!alive) return fail(ErrorKind::DeviceLost, "the device has been dropped");
    auto p = acquire_pool_locked(*this);
    if (!p) return tl::unexpected(p.error());
    pool = *p;
  }
  auto out = begin_with_pool(*this, shared_from_this(), pool);
  if (!out) release_command_pool(pool);
  return out;
}

Result<VkCommandBuffer> DeviceImpl::pending_locked() {
  if (!pending) {
    auto pool = acquire_pool_locked(*this);
    if (!pool) return tl::unexpected(pool.error());
    auto cb = begin_with_pool(*this, shared_from_this(), *pool);
    if (!cb) {
      command_pools_free.push_back(*pool);
      return tl::unexpected(cb.error());
    }
    pending = std::move(*cb);
  }
  return pending->cb;
}

Result<StagingSlice> DeviceImpl::reserve_staging_locked(uint64_t bytes, uint64_t alignment) {
  const uint64_t need = std::max<uint64_t>(bytes, 1);
  if (!staging_current || align_up(staging_current->used, alignment) + need > staging_current->size) {
    StagingChunk* chunk = nullptr;
    for (auto it = staging_free.begin(); it != staging_free.end(); ++it) {
      if ((*it)->size >= need) {
        chunk = *it;
        staging_free.erase(it);
        break;
      }
    }
    if (!chunk) {
      auto created = create_chunk(*this, std::max(kStagingChunkBytes, align_up(need, 256)));
      if (!created) return tl::unexpected(created.error());
      chunk = *created;
    }
    chunk->used = 0;
    pending_staging.push_back(chunk);
    staging_current = chunk;
  }
  const uint64_t offset = align_up(staging_current->used, alignment);
  staging_current->used = offset + need;
  return StagingSlice{staging_current->buffer, offset, staging_current->mapped + offset};
}

SubmissionIndex DeviceImpl::completed() const {
  uint64_t value = 0;
  vkGetSemaphoreCounterValue(device, timeline, &value);
  return value;
}

Result<SubmissionIndex> DeviceImpl::submit(std::vector<std::shared_ptr<CommandBufferImpl>> buffers,
                                           VkSemaphore signal) {
  std::unique_lock lock(mutex);
  if (!alive) return fail(ErrorKind::DeviceLost, "the device has been dropped");
  for (size_t i = 0; i < buffers.size(); ++i) {
    const auto& cb = buffers[i];
    if (!cb) return invalid("submit: a command buffer is empty");
    if (cb->submitted.load() || std::find(buffers.begin(), buffers.begin() + i, cb) != buffers.begin() + i)
      return invalid("submit: a command buffer can be submitted only once");
    for (const auto& buffer : cb->buffers) {
      std::lock_guard state_lock(buffer->state_mutex);
      if (buffer->state != MapState::Unmapped) {
        return invalid("submit: buffer \"{}\" is mapped or being mapped; unmap it first",
                       buffer->label);
      }
    }
  }

  InFlight entry;
  std::vector<VkCommandBuffer> handles;
  if (pending) {
    vkEndCommandBuffer(pending->cb);
    handles.push_back(pending->cb);
    entry.commands.push_back(std::move(pending));
    pending.reset();
  }
  for (auto& cb : buffers) {
    cb->submitted = true;
    handles.push_back(cb->cb);
    entry.commands.push_back(cb);
  }
  entry.staging = std::move(pending_staging);
  pending_staging.clear();
  staging_current = nullptr;

  const SubmissionIndex index = last_submitted + 1;
  std::vector<VkSemaphore> waits = std::move(pending_waits);
  pending_waits.clear();
  std::vector<VkPipelineStageFlags> wait_stages(waits.size(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
  std::vector<uint64_t> wait_values(waits.size(), 0);
  VkSemaphore signals[2] = {timeline, signal};
  const uint64_t signal_values[2] = {index, 0};
  const uint32_t signal_count = signal != VK_NULL_HANDLE ? 2 : 1;

  VkTimelineSemaphoreSubmitInfo timeline_info{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
  timeline_info.waitSemaphoreValueCount = static_cast<uint32_t>(wait_values.size());
  timeline_info.pWaitSemaphoreValues = wait_values.data();
  timeline_info.signalSemaphoreValueCount = signal_count;
  timeline_info.pSignalSemaphoreValues = signal_values;
  VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  info.pNext = &timeline_info;
  info.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
  info.pWaitSemaphores = waits.data();
  info.pWaitDstStageMask = wait_stages.data();
  info.commandBufferCount = static_cast<uint32_t>(handles.size());
  info.pCommandBuffers = handles.data();
  info.signalSemaphoreCount = signal_count;
  info.pSignalSemaphores = signals;
  VkResult r;
  {
    std::lock_guard submit_lock(submit_mutex);
    r = vkQueueSubmit(queue, 1, &info, VK_NULL_HANDLE);
  }
  if (r != VK_SUCCESS) {
    // Nothing reached the queue: give the staging memory back and drop the
    // command buffers outside the lock.
    for (StagingChunk* chunk : entry.staging) staging_free.push_back(chunk);
    lock.unlock();
    return vk_fail("vkQueueSubmit", r);
  }
  last_submitted = index;
  entry.index = index;
  for (const auto& cb : entry.commands) {
    for (const auto& [query_set, query] : cb->timestamps) {
      std::lock_guard written_lock(query_set->written_mutex);
      query_set->written[query] = true;
    }
  }
  in_flight.push_back(std::move(entry));
  return index;
}

Result<void> DeviceImpl::flush() {
  {
    std::lock_guard lock(mutex);
    if (!pending) return {};
  }
  auto r = submit({});
  if (!r) return tl::unexpected(r.error());
  return {};
}

Result<PollResult> DeviceImpl::poll(PollMode mode, std::optional<std::chrono::nanoseconds> timeout) {
  if (mode == PollMode::Wait) {
    SubmissionIndex target = 0;
    {
      std::lock_guard lock(mutex);
      target = last_submitted;
    }
    if (target > 0) {
      VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
      wait.semaphoreCount = 1;
      wait.pSemaphores = &timeline;
      wait.pValues = &target;
      const uint64_t ns = timeout ? static_cast<uint64_t>(std::max<int64_t>(timeout->count(), 0))
                                  : UINT64_MAX;
      VkResult r = vkWaitSemaphores(device, &wait, ns);
      if (r == VK_TIMEOUT) {
        return fail(ErrorKind::Timeout,
                    fmt::format("timed out after {} ms waiting for submitted GPU work",
                                timeout ? timeout->count() / 1000000 : 0));
      }
      if (r != VK_SUCCESS) return vk_fail("vkWaitSemaphores", r);
    }
  }

  std::vector<InFlight> retired;
  std::vector<MapRequest> maps;
  std::vector<std::function<void()>> notices;
  PollResult result;
  {
    std::lock_guard lock(mutex);
    const SubmissionIndex done = completed();
    while (!in_flight.empty() && in_flight.front().index <= done) {
      for (StagingChunk* chunk : in_flight.front().staging) {
        if (staging_free.size() < kMaxFreeStagingChunks) {
          chunk->used = 0;
          staging_free.push_back(chunk);
        } else {
          destroy_chunk(device, chunk);
        }
      }
      in_flight.front().staging.clear();
      retired.push_back(std::move(in_flight.front()));
      in_flight.pop_front();
    }
    for (auto it = map_requests.begin(); it != map_requests.end();) {
      if (it->after <= done) {
        maps.push_back(std::move(*it));
        it = map_requests.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = work_done.begin(); it != work_done.end();) {
      if (it->after <= done) {
        notices.push_back(std::move(it->callback));
        it = work_done.erase(it);
      } else {
        ++it;
      }
    }
    result.queue_empty = done >= last_submitted;
  }
  retired.clear();  // command buffers give their pools back (takes `mutex`)
  for (auto& request : maps) {
    {
      std::lock_guard lock(request.buffer->state_mutex);
      request.buffer->state = MapState::Mapped;
    }
    if (request.callback) request.callback(Result<void>{});
  }
  for (auto& notice : notices) {
    if (notice) notice();
  }
  return result;
}

void DeviceImpl::shutdown() {
  std::deque<InFlight> retired;
  std::vector<MapRequest> maps;
  std::shared_ptr<CommandBufferImpl> unsent;
  {
    std::lock_guard lock(mutex);
    alive = false;
    {
      std::lock_guard submit_lock(submit_mutex);
      vkDeviceWaitIdle(device);
    }
    retired = std::move(in_flight);
    in_flight.clear();
    for (auto& entry : retired) {
      for (StagingChunk* chunk : entry.staging) staging_free.push_back(chunk);
      entry.staging.clear();
    }
    for (StagingChunk* chunk : pending_staging) staging_free.push_back(chunk);
    pending_staging.clear();
    staging_current = nullptr;
    unsent = std::move(pending);
    pending.reset();
    maps = std::move(map_requests);
    map_requests.clear();
    work_done.clear();
  }
  retired.clear();
  unsent.reset();
  for (auto& request : maps) {
    {
      std::lock_guard lock(request.buffer->state_mutex);
      request.buffer->state = MapState::Unmapped;
    }
    if (request.callback)
      request.callback(fail(ErrorKind::DeviceLost, "the device was dropped before the mapping"));
  }
}

}  // namespace detail

using namespace detail;

CommandBufferImpl::~CommandBufferImpl() {
  keepalive.clear();
  buffers.clear();
  if (pool != VK_NULL_HANDLE) device->release_command_pool(pool);
}

Result<void> Queue::write_buffer(const Buffer& buffer, uint64_t offset,
                                 std::span<const std::byte> data) const {
  if (!buffer) return invalid("write_buffer: the buffer is empty");
  auto& b = *buffer.impl;
  if (!(b.usage & BufferUsage::CopyDst))
    return invalid("write_buffer: buffer \"{}\" lacks the CopyDst usage", b.label);
  if (offset % 4 != 0 || data.size() % 4 != 0)
    return invalid("write_buffer: offset {} and size {} must be multiples of 4", offset, data.size());
  if (offset > b.size || data.size() > b.size - offset) {
    return invalid("write_buffer: {} bytes at offset {} overrun buffer \"{}\" of {} bytes",
                   data.size(), offset, b.label, b.size);
  }
  {
    std::lock_guard lock(b.state_mutex);
    if (b.state != MapState::Unmapped)
      return invalid("write_buffer: buffer \"{}\" is mapped", b.label);
  }
  if (data.empty()) return {};
  auto& dev = *impl->device;
  std::lock_guard lock(dev.mutex);
  auto cb = dev.pending_locked();
  if (!cb) return tl::unexpected(cb.error());
  auto staged = dev.reserve_staging_locked(data.size(), 16);
  if (!staged) return tl::unexpected(staged.error());
  std::memcpy(staged->data, data.data(), data.size());
  VkBufferCopy region{staged->offset, offset, data.size()};
  vkCmdCopyBuffer(*cb, staged->buffer, b.buffer, 1, &region);
  dev.pending->keepalive.push_back(buffer.impl);
  return {};
}

Result<void> Queue::write_texture(const TexelCopyTextureInfo& destination,
                                  std::span<const std::byte> data,
                                  const TexelCopyBufferLayout& layout, const Extent3d& size) const {
  if (!destination.texture) return invalid("write_texture: the texture is empty");
  auto& t = *destination.texture.impl;
  if (!(t.usage & TextureUsage::CopyDst))
    return invalid("write_texture: texture \"{}\" lacks the CopyDst usage", t.label);
  if (auto ok = check_texture_region("write_texture", destination, size); !ok) return ok;
  const BlockInfo block = block_info(t.format);
  const uint64_t row_bytes = uint64_t{size.width / block.width} * block.bytes;
  const uint64_t rows = size.height / block.height;
  const uint64_t layers = size.depth_or_array_layers;
  if (rows > 1 && !layout.bytes_per_row)
    return invalid("write_texture: bytes_per_row is needed for {} block rows", rows);
  const uint64_t stride = layout.bytes_per_row.value_or(static_cast<uint32_t>(row_bytes));
  if (stride < row_bytes)
    return invalid("write_texture: bytes_per_row {} is below the row size {}", stride, row_bytes);
  if (layers > 1 && !layout.rows_per_image)
    return invalid("write_texture: rows_per_image is needed for {} layers", layers);
  const uint64_t image_rows = layout.rows_per_image.value_or(static_cast<uint32_t>(rows));
  if (image_rows < rows)
    return invalid("write_texture: rows_per_image {} is below the {} rows copied", image_rows, rows);
  if (row_bytes == 0 || rows == 0 || layers == 0) return {};
  const uint64_t needed = layout.offset + stride * image_rows * (layers - 1) + stride * (rows - 1) + row_bytes;
  if (layout.offset > data.size() || needed > data.size()) {
    return invalid("write_texture: the data holds {} bytes, the copy reads {}", data.size(), needed);
  }

  auto& dev = *impl->device;
  std::lock_guard lock(dev.mutex);
  auto cb = dev.pending_locked();
  if (!cb) return tl::unexpected(cb.error());
  auto staged = dev.reserve_staging_locked(row_bytes * rows * layers, 16);
  if (!staged) return tl::unexpected(staged.error());
  // Repack the caller's rows tightly: Vulkan counts row lengths in texels.
  std::byte* dst = staged->data;
  for (uint64_t layer = 0; layer < layers; ++layer) {
    for (uint64_t row = 0; row < rows; ++row) {
      std::memcpy(dst, data.data() + layout.offset + layer * stride * image_rows + row * stride, row_bytes);
      dst += row_bytes;
    }
  }
  VkBufferImageCopy region{};
  region.bufferOffset = staged->offset;
  region.imageSubresource.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
  region.imageSubresource.mipLevel = destination.mip_level;
  region.imageSubresource.baseArrayLayer = destination.origin.z;
  region.imageSubresource.layerCount = size.depth_or_array_layers;
  region.imageOffset = {static_cast<int32_t>(destination.origin.x),
                        static_cast<int32_t>(destination.origin.y), 0};
  region.imageExtent = {size.width, size.height, 1};
  image_transition(*cb, t.image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   destination.mip_level, 1);
  vkCmdCopyBufferToImage(*cb, staged->buffer, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  image_transition(*cb, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                   destination.mip_level, 1);
  dev.pending->keepalive.push_back(destination.texture.impl);
  return {};
}

Result<SubmissionIndex> Queue::submit(std::span<const CommandBuffer> command_buffers) const {
  std::vector<std::shared_ptr<CommandBufferImpl>> list;
  list.reserve(command_buffers.size());
  for (const auto& cb : command_buffers) list.push_back(cb.impl);
  return impl->device->submit(std::move(list));
}

Result<SubmissionIndex> Queue::submit(const CommandBuffer& command_buffer) const {
  return submit(std::span<const CommandBuffer>(&command_buffer, 1));
}

void Queue::on_submitted_work_done(std::function<void()> callback) const {
  auto& dev = *impl->device;
  std::lock_guard lock(dev.mutex);
  dev.work_done.push_back({dev.last_submitted, std::move(callback)});
}

Result<PollResult> Device::poll(PollMode mode, std::optional<std::chrono::nanoseconds> timeout) const {
  return impl->device->poll(mode, timeout);
}

DeviceStats Device::stats() const {
  auto& dev = *impl->device;
  DeviceStats out;
  {
    std::lock_guard lock(dev.mutex);
    out.command_pools_free = dev.command_pools_free.size();
    out.staging_chunks_free = dev.staging_free.size();
    out.submissions_in_flight = dev.in_flight.size();
  }
  std::lock_guard lock(dev.descriptor_mutex);
  out.descriptor_pools = dev.descriptor_all.size();
  return out;
}

}  // namespace quorble::render::gpu
