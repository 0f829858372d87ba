// Buffers, textures, views, samplers, bind group layouts, bind groups,
// pipeline layouts and query sets.
#include <algorithm>
#include <cstring>
#include <set>

#include "render/gpu/vk_internal.h"

namespace quorble::render::gpu {
namespace detail {
namespace {

struct StageCounts {
  uint32_t uniform = 0, storage = 0, textures = 0, samplers = 0, storage_textures = 0;
};

// Checks per-stage and per-layout binding counts of a set of layouts against
// the device's limits.
Result<void> check_binding_counts(const DeviceImpl& dev,
                                  const std::vector<const std::vector<BindGroupLayoutEntry>*>& groups,
                                  std::string_view what) {
  constexpr ShaderStageFlags kStages[] = {ShaderStage::Vertex, ShaderStage::Fragment,
                                           ShaderStage::Compute};
  constexpr const char* kStageNames[] = {"vertex", "fragment", "compute"};
  StageCounts stages[3];
  uint32_t dynamic_uniform = 0, dynamic_storage = 0;
  for (const auto* entries : groups) {
    for (const auto& e : *entries) {
      for (int s = 0; s < 3; ++s) {
        if (!(e.visibility & kStages[s])) continue;
        if (e.buffer && e.buffer->type == BufferBindingType::Uniform) ++stages[s].uniform;
        if (e.buffer && e.buffer->type != BufferBindingType::Uniform) ++stages[s].storage;
        if (e.texture) ++stages[s].textures;
        if (e.sampler) ++stages[s].samplers;
        if (e.storage_texture) ++stages[s].storage_textures;
      }
      if (e.buffer && e.buffer->has_dynamic_offset) {
        (e.buffer->type == BufferBindingType::Uniform ? dynamic_uniform : dynamic_storage) += 1;
      }
    }
  }
  const Limits& l = dev.limits;
  for (int s = 0; s < 3; ++s) {
    const char* stage = kStageNames[s];
    if (stages[s].uniform > l.max_uniform_buffers_per_shader_stage)
      return invalid("{}: {} uniform buffers in the {} stage exceed the device's {}", what,
                     stages[s].uniform, stage, l.max_uniform_buffers_per_shader_stage);
    if (stages[s].storage > l.max_storage_buffers_per_shader_stage)
      return invalid("{}: {} storage buffers in the {} stage exceed the device's {}", what,
                     stages[s].storage, stage, l.max_storage_buffers_per_shader_stage);
    if (stages[s].textures > l.max_sampled_textures_per_shader_stage)
      return invalid("{}: {} sampled textures in the {} stage exceed the device's {}", what,
                     stages[s].textures, stage, l.max_sampled_textures_per_shader_stage);
    if (stages[s].samplers > l.max_samplers_per_shader_stage)
      return invalid("{}: {} samplers in the {} stage exceed the device's {}", what,
                     stages[s].samplers, stage, l.max_samplers_per_shader_stage);
    if (stages[s].storage_textures > l.max_storage_textures_per_shader_stage)
      return invalid("{}: {} storage textures in the {} stage exceed the device's {}", what,
                     stages[s].storage_textures, stage, l.max_storage_textures_per_shader_stage);
  }
  if (dynamic_uniform > l.max_dynamic_uniform_buffers_per_pipeline_layout)
    return invalid("{}: {} dynamic uniform buffers exceed the device's {}", what, dynamic_uniform,
                   l.max_dynamic_uniform_buffers_per_pipeline_layout);
  if (dynamic_storage > l.max_dynamic_storage_buffers_per_pipeline_layout)
    return invalid("{}: {} dynamic storage buffers exceed the device's {}", what, dynamic_storage,
                   l.max_dynamic_storage_buffers_per_pipeline_layout);
  return {};
}

VkDescriptorType descriptor_type(const BindGroupLayoutEntry& e) {
  if (e.buffer) {
    if (e.buffer->type == BufferBindingType::Uniform)
      return e.buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                          : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    return e.buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                        : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
  if (e.texture) return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  if (e.storage_texture) return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  return VK_DESCRIPTOR_TYPE_SAMPLER;
}

bool filterable(TextureFormat format) { return format != TextureFormat::Rgba32Float; }

Result<DescriptorPoolChunk*> create_pool(DeviceImpl& dev, uint32_t scale, bool dedicated) {
  const VkDescriptorPoolSize sizes[] = {
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 512 * scale},
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 128 * scale},
      {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 256 * scale},
      {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, 64 * scale},
      {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 768 * scale},
      {VK_DESCRIPTOR_TYPE_SAMPLER, 512 * scale},
      {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 64 * scale},
  };
  VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  info.maxSets = dedicated ? 1 : 256;
  info.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
  info.pPoolSizes = sizes;
  auto chunk = std::make_unique<DescriptorPoolChunk>();
  chunk->dedicated = dedicated;
  VkResult r = vkCreateDescriptorPool(dev.device, &info, nullptr, &chunk->pool);
  if (r != VK_SUCCESS) return vk_fail("vkCreateDescriptorPool", r);
  dev.descriptor_all.push_back(chunk.get());
  return chunk.release();
}

// Allocates one set; full pools are retired and reset once their last set is
// gone. Caller holds `descriptor_mutex`.
Result<std::pair<VkDescriptorSet, DescriptorPoolChunk*>> allocate_set(DeviceImpl& dev,
                                                                      VkDescriptorSetLayout layout,
                                                                      size_t entry_count) {
  VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  info.descriptorSetCount = 1;
  info.pSetLayouts = &layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!dev.descriptor_current) {
      if (!dev.descriptor_free.empty()) {
        dev.descriptor_current = dev.descriptor_free.back();
        dev.descriptor_free.pop_back();
      } else {
        auto created = create_pool(dev, 1, false);
        if (!created) return tl::unexpected(created.error());
        dev.descriptor_current = *created;
      }
    }
    info.descriptorPool = dev.descriptor_current->pool;
    VkResult r = vkAllocateDescriptorSets(dev.device, &info, &set);
    if (r == VK_SUCCESS) {
      ++dev.descriptor_current->live;
      return std::pair{set, dev.descriptor_current};
    }
    if (r != VK_ERROR_OUT_OF_POOL_MEMORY && r != VK_ERROR_FRAGMENTED_POOL)
      return vk_fail("vkAllocateDescriptorSets", r);
    DescriptorPoolChunk* full = dev.descriptor_current;
    dev.descriptor_current = nullptr;
    if (full->live == 0) {
      vkResetDescriptorPool(dev.device, full->pool, 0);
      dev.descriptor_free.push_back(full);
      if (attempt == 1) break;
    }
  }
  // A set larger than a whole shared pool gets a pool of its own.
  auto dedicated = create_pool(dev, static_cast<uint32_t>(entry_count / 128 + 1), true);
  if (!dedicated) return tl::unexpected(dedicated.error());
  info.descriptorPool = (*dedicated)->pool;
  VkResult r = vkAllocateDescriptorSets(dev.device, &info, &set);
  if (r != VK_SUCCESS) return vk_fail("vkAllocateDescriptorSets", r);
  (*dedicated)->live = 1;
  return std::pair{set, *dedicated};
}

Result<VkDeviceMemory> allocate_memory(DeviceImpl& dev, const VkMemoryRequirements& req,
                                       VkMemoryPropertyFlags required,
                                       VkMemoryPropertyFlags preferred, uint32_t* type_out,
                                       const std::string& label) {
  const int32_t type = dev.memory_type(req.memoryTypeBits, required, preferred);
  if (type < 0) return fail(ErrorKind::Unsupported, fmt::format("\"{}\": no suitable memory type", label));
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = static_cast<uint32_t>(type);
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkResult r = vkAllocateMemory(dev.device, &alloc, nullptr, &memory);
  if (r != VK_SUCCESS) return vk_fail(fmt::format("allocating memory for \"{}\"", label), r);
  if (type_out) *type_out = static_cast<uint32_t>(type);
  return memory;
}

uint32_t mip_extent(uint32_t base, uint32_t level) { return std::max(1u, base >> level); }

}  // namespace

bool same_layout(const BindGroupLayoutImpl& a, const BindGroupLayoutImpl& b) {
  if (&a == &b) return true;
  if (a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const auto& x = a.entries[i];
    const auto& y = b.entries[i];
    if (x.binding != y.binding || x.visibility != y.visibility) return false;
    if (x.buffer.has_value() != y.buffer.has_value() || x.texture.has_value() != y.texture.has_value() ||
        x.sampler.has_value() != y.sampler.has_value() ||
        x.storage_texture.has_value() != y.storage_texture.has_value())
      return false;
    if (x.buffer && (x.buffer->type != y.buffer->type ||
                     x.buffer->has_dynamic_offset != y.buffer->has_dynamic_offset ||
                     x.buffer->min_binding_size != y.buffer->min_binding_size))
      return false;
    if (x.texture && (x.texture->sample_type != y.texture->sample_type ||
                      x.texture->multisampled != y.texture->multisampled))
      return false;
    if (x.sampler && x.sampler->type != y.sampler->type) return false;
    if (x.storage_texture && x.storage_texture->format != y.storage_texture->format) return false;
  }
  return true;
}

Result<void> check_texture_region(const char* what, const TexelCopyTextureInfo& info,
                                  const Extent3d& size) {
  const auto& t = *info.texture.impl;
  if (t.sample_count != 1) return invalid("{}: texture \"{}\" is multisampled", what, t.label);
  if (info.mip_level >= t.mip_level_count)
    return invalid("{}: mip level {} of texture \"{}\" does not exist", what, info.mip_level, t.label);
  const BlockInfo block = block_info(t.format);
  auto physical = [&](uint32_t base, uint32_t b) {
    const uint32_t e = mip_extent(base, info.mip_level);
    return (e + b - 1) / b * b;
  };
  const uint32_t w = physical(t.size.width, block.width);
  const uint32_t h = physical(t.size.height, block.height);
  if (info.origin.x % block.width || info.origin.y % block.height || size.width % block.width ||
      size.height % block.height) {
    return invalid("{}: origin and size must be multiples of the {}x{} blocks of {}", what,
                   block.width, block.height, format_name(t.format));
  }
  if (uint64_t{info.origin.x} + size.width > w || uint64_t{info.origin.y} + size.height > h ||
      uint64_t{info.origin.z} + size.depth_or_array_layers > t.size.depth_or_array_layers) {
    return invalid("{}: the region {}x{}x{} at ({}, {}, {}) exceeds texture \"{}\" ({}x{}x{})", what,
                   size.width, size.height, size.depth_or_array_layers, info.origin.x, info.origin.y,
                   info.origin.z, t.label, w, h, t.size.depth_or_array_layers);
  }
  return {};
}

VkExtent3D copy_extent(const TexelCopyTextureInfo& info, const Extent3d& size) {
  const auto& t = *info.texture.impl;
  const uint32_t mw = mip_extent(t.size.width, info.mip_level);
  const uint32_t mh = mip_extent(t.size.height, info.mip_level);
  // Vulkan wants the real edge where WebGPU counts whole blocks.
  return {std::min(size.width, mw - std::min(mw, info.origin.x)),
          std::min(size.height, mh - std::min(mh, info.origin.y)), 1};
}

BufferImpl::~BufferImpl() {
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

TextureImpl::~TextureImpl() {
  if (!owns_image) return;
  if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

TextureViewImpl::~TextureViewImpl() {
  if (view != VK_NULL_HANDLE) vkDestroyImageView(texture->device->device, view, nullptr);
}

SamplerImpl::~SamplerImpl() {
  if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
}

BindGroupLayoutImpl::~BindGroupLayoutImpl() {
  if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}

BindGroupImpl::~BindGroupImpl() {
  resources.clear();
  buffers.clear();
  if (!chunk) return;
  std::lock_guard lock(device->descriptor_mutex);
  if (--chunk->live == 0 && chunk != device->descriptor_current) {
    vkResetDescriptorPool(device->device, chunk->pool, 0);
    if (chunk->dedicated) {
      vkDestroyDescriptorPool(device->device, chunk->pool, nullptr);
      auto& all = device->descriptor_all;
      all.erase(std::remove(all.begin(), all.end(), chunk), all.end());
      delete chunk;
    } else {
      device->descriptor_free.push_back(chunk);
    }
  }
}

PipelineLayoutImpl::~PipelineLayoutImpl() {
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
}

QuerySetImpl::~QuerySetImpl() {
  if (pool != VK_NULL_HANDLE) vkDestroyQueryPool(device->device, pool, nullptr);
}

}  // namespace detail

using namespace detail;

// ---- Buffer

Result<Buffer> Device::create_buffer(const BufferDescriptor& desc) const {
  auto& dev = *impl->device;
  const auto u = desc.usage;
  if (u == 0) return invalid("create_buffer \"{}\": the usage is empty", desc.label);
  if ((u & BufferUsage::MapRead) && (u & ~(BufferUsage::MapRead | BufferUsage::CopyDst)))
    return invalid("create_buffer \"{}\": MapRead combines only with CopyDst", desc.label);
  if ((u & BufferUsage::MapWrite) && (u & ~(BufferUsage::MapWrite | BufferUsage::CopySrc)))
    return invalid("create_buffer \"{}\": MapWrite combines only with CopySrc", desc.label);
  if (desc.size > dev.limits.max_buffer_size)
    return invalid("create_buffer \"{}\": {} bytes exceed the device's maximum buffer size {}",
                   desc.label, desc.size, dev.limits.max_buffer_size);
  if (desc.mapped_at_creation && desc.size % 4 != 0)
    return invalid("create_buffer \"{}\": a buffer mapped at creation needs a size that is a "
                   "multiple of 4, not {}", desc.label, desc.size);

  auto b = std::make_shared<BufferImpl>();
  b->device = impl->device;
  b->label = desc.label;
  b->size = desc.size;
  b->usage = u;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = std::max<uint64_t>(desc.size, 4);
  info.usage = to_vk_buffer_usage(u) | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkResult r = vkCreateBuffer(dev.device, &info, nullptr, &b->buffer);
  if (r != VK_SUCCESS) {
    b->buffer = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating buffer \"{}\"", desc.label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(b->buffer), desc.label);
  VkMemoryRequirements req{};
  vkGetBufferMemoryRequirements(dev.device, b->buffer, &req);
  const bool mappable = (u & (BufferUsage::MapRead | BufferUsage::MapWrite)) != 0;
  const VkMemoryPropertyFlags required =
      mappable ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : 0;
  const VkMemoryPropertyFlags preferred = (u & BufferUsage::MapRead)
                                              ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT
                                              : (mappable ? 0 : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  uint32_t type = 0;
  auto memory = allocate_memory(dev, req, required, preferred, &type, desc.label);
  if (!memory) return tl::unexpected(memory.error());
  b->memory = *memory;
  vkBindBufferMemory(dev.device, b->buffer, b->memory, 0);

  const bool host = dev.host_visible(type) &&
                    (dev.memory_properties.memoryTypes[type].propertyFlags &
                     VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (host) {
    void* mapped = nullptr;
    r = vkMapMemory(dev.device, b->memory, 0, VK_WHOLE_SIZE, 0, &mapped);
    if (r != VK_SUCCESS) return vk_fail(fmt::format("mapping buffer \"{}\"", desc.label), r);
    b->mapped = static_cast<std::byte*>(mapped);
    // New buffers read as zero; nothing on the GPU can see it yet.
    std::memset(b->mapped, 0, info.size);
  } else {
    std::lock_guard lock(dev.mutex);
    auto cb = dev.pending_locked();
    if (!cb) return tl::unexpected(cb.error());
    vkCmdFillBuffer(*cb, b->buffer, 0, VK_WHOLE_SIZE, 0);
    dev.pending->keepalive.push_back(b);
  }
  if (desc.mapped_at_creation) {
    b->state = MapState::Mapped;
    b->mode = MapMode::Write;
    b->map_offset = 0;
    b->map_size = desc.size;
    if (!b->mapped) b->shadow.assign(desc.size, std::byte{0});
  }
  Buffer out;
  out.impl = std::move(b);
  return out;
}

Result<Buffer> Device::create_buffer_init(const BufferInitDescriptor& desc) const {
  // Padded to 4 bytes as WebGPU does, so any contents can be written.
  const uint64_t size = (desc.contents.size() + 3) / 4 * 4;
  auto buffer = create_buffer({desc.label, size, desc.usage, true});
  if (!buffer) return buffer;
  auto range = buffer->mapped_range_mut();
  if (!range) return tl::unexpected(range.error());
  if (!desc.contents.empty()) std::memcpy(range->data(), desc.contents.data(), desc.contents.size());
  buffer->unmap();
  return buffer;
}

const std::string& Buffer::label() const { return impl->label; }
uint64_t Buffer::size() const { return impl->size; }
BufferUsageFlags Buffer::usage() const { return impl->usage; }
MapState Buffer::map_state() const {
  std::lock_guard lock(impl->state_mutex);
  return impl->state;
}

Result<void> Buffer::map_async(MapMode mode, uint64_t offset, uint64_t size, MapCallback callback) const {
  auto& b = *impl;
  const uint32_t needed = mode == MapMode::Read ? BufferUsage::MapRead : BufferUsage::MapWrite;
  if (!(b.usage & needed))
    return invalid("map_async: buffer \"{}\" lacks the {} usage", b.label,
                   mode == MapMode::Read ? "MapRead" : "MapWrite");
  if (size == 0) size = offset <= b.size ? b.size - offset : 0;
  if (offset % 8 != 0 || size % 4 != 0)
    return invalid("map_async: offset {} must be a multiple of 8 and size {} of 4", offset, size);
  if (offset > b.size || size > b.size - offset)
    return invalid("map_async: {} bytes at offset {} overrun buffer \"{}\" of {} bytes", size, offset,
                   b.label, b.size);
  {
    std::lock_guard lock(b.state_mutex);
    if (b.state != MapState::Unmapped)
      return invalid("map_async: buffer \"{}\" is already mapped or being mapped", b.label);
    b.state = MapState::Pending;
    b.mode = mode;
    b.map_offset = offset;
    b.map_size = size;
  }
  auto& dev = *b.device;
  // Queued writes must land before the mapping shows the contents.
  if (auto flushed = dev.flush(); !flushed) {
    std::lock_guard lock(b.state_mutex);
    b.state = MapState::Unmapped;
    return flushed;
  }
  std::lock_guard lock(dev.mutex);
  if (!dev.alive) {
    std::lock_guard state_lock(b.state_mutex);
    b.state = MapState::Unmapped;
    return fail(ErrorKind::DeviceLost, "map_async: the device has been dropped");
  }
  dev.map_requests.push_back({impl, dev.last_submitted, std::move(callback)});
  return {};
}

Result<std::span<const std::byte>> Buffer::mapped_range(uint64_t offset, uint64_t size) const {
  auto& b = *impl;
  std::lock_guard lock(b.state_mutex);
  if (b.state != MapState::Mapped) return invalid("mapped_range: buffer \"{}\" is not mapped", b.label);
  if (size == 0) size = b.map_offset + b.map_size - std::min(offset, b.map_offset + b.map_size);
  if (offset < b.map_offset || offset + size > b.map_offset + b.map_size)
    return invalid("mapped_range: bytes {}..{} lie outside the mapped range {}..{} of \"{}\"", offset,
                   offset + size, b.map_offset, b.map_offset + b.map_size, b.label);
  const std::byte* base = b.shadow.empty() ? b.mapped : b.shadow.data();
  return std::span<const std::byte>(base + offset, size);
}

Result<std::span<std::byte>> Buffer::mapped_range_mut(uint64_t offset, uint64_t size) const {
  auto& b = *impl;
  std::lock_guard lock(b.state_mutex);
  if (b.state != MapState::Mapped) return invalid("mapped_range: buffer \"{}\" is not mapped", b.label);
  if (b.mode != MapMode::Write)
    return invalid("mapped_range_mut: buffer \"{}\" is mapped for reading", b.label);
  if (size == 0) size = b.map_offset + b.map_size - std::min(offset, b.map_offset + b.map_size);
  if (offset < b.map_offset || offset + size > b.map_offset + b.map_size)
    return invalid("mapped_range: bytes {}..{} lie outside the mapped range {}..{} of \"{}\"", offset,
                   offset + size, b.map_offset, b.map_offset + b.map_size, b.label);
  std::byte* base = b.shadow.empty() ? b.mapped : b.shadow.data();
  return std::span<std::byte>(base + offset, size);
}

void Buffer::unmap() const {
  auto& b = *impl;
  auto& dev = *b.device;
  MapCallback cancelled;
  std::vector<std::byte> shadow;
  {
    std::lock_guard lock(b.state_mutex);
    if (b.state == MapState::Unmapped) return;
    if (b.state == MapState::Mapped) {
      shadow = std::move(b.shadow);
      b.shadow.clear();
      b.state = MapState::Unmapped;
    }
  }
  if (!shadow.empty()) {
    // Mapped at creation without host-visible memory: the bytes go through
    // the queue and land before the next submission.
    std::lock_guard lock(dev.mutex);
    auto cb = dev.pending_locked();
    auto staged = cb ? dev.reserve_staging_locked(shadow.size(), 16) : tl::unexpected(cb.error());
    if (cb && staged) {
      std::memcpy(staged->data, shadow.data(), shadow.size());
      VkBufferCopy region{staged->offset, 0, shadow.size()};
      vkCmdCopyBuffer(*cb, staged->buffer, b.buffer, 1, &region);
      dev.pending->keepalive.push_back(impl);
    }
    return;
  }
  {
    std::lock_guard lock(dev.mutex);
    for (auto it = dev.map_requests.begin(); it != dev.map_requests.end(); ++it) {
      if (it->buffer == impl) {
        cancelled = std::move(it->callback);
        dev.map_requests.erase(it);
        break;
      }
    }
  }
  {
    std::lock_guard lock(b.state_mutex);
    b.state = MapState::Unmapped;
  }
  if (cancelled) cancelled(invalid("the buffer was unmapped before its mapping completed"));
}

// ---- Texture

Result<Texture> Device::create_texture(const TextureDescriptor& desc) const {
  auto& dev = *impl->device;
  const auto& l = dev.limits;
  const auto& s = desc.size;
  const std::string_view label = desc.label;
  if (desc.format == TextureFormat::Undefined)
    return invalid("create_texture \"{}\": the format is undefined", label);
  if (desc.usage == 0) return invalid("create_texture \"{}\": the usage is empty", label);
  if (s.width == 0 || s.height == 0 || s.depth_or_array_layers == 0)
    return invalid("create_texture \"{}\": the size {}x{}x{} is empty", label, s.width, s.height,
                   s.depth_or_array_layers);
  if (s.width > l.max_texture_dimension_2d || s.height > l.max_texture_dimension_2d)
    return invalid("create_texture \"{}\": {}x{} exceeds the device's maximum 2-D size {}", label,
                   s.width, s.height, l.max_texture_dimension_2d);
  if (s.depth_or_array_layers > l.max_texture_array_layers)
    return invalid("create_texture \"{}\": {} layers exceed the device's {}", label,
                   s.depth_or_array_layers, l.max_texture_array_layers);
  uint32_t max_mips = 1;
  while ((std::max(s.width, s.height) >> max_mips) > 0) ++max_mips;
  if (desc.mip_level_count == 0 || desc.mip_level_count > max_mips)
    return invalid("create_texture \"{}\": {} mip levels; a {}x{} texture has 1 to {}", label,
                   desc.mip_level_count, s.width, s.height, max_mips);
  if (desc.sample_count != 1 && desc.sample_count != 4)
    return invalid("create_texture \"{}\": sample count {} is not 1 or 4", label, desc.sample_count);
  if (desc.sample_count == 4) {
    if (!(desc.usage & TextureUsage::RenderAttachment) || (desc.usage & TextureUsage::StorageBinding) ||
        desc.mip_level_count != 1 || s.depth_or_array_layers != 1)
      return invalid("create_texture \"{}\": a multisampled texture is a single-level, single-layer "
                     "render attachment without storage use", label);
  }
  if (is_compressed(desc.format)) {
    if (!dev.features.contains(Feature::TextureCompressionBc))
      return fail(ErrorKind::Unsupported,
                  fmt::format("create_texture \"{}\": {} needs the TextureCompressionBc feature",
                              label, format_name(desc.format)));
    if (s.width % 4 || s.height % 4)
      return invalid("create_texture \"{}\": {}x{} is not a multiple of the 4x4 blocks of {}", label,
                     s.width, s.height, format_name(desc.format));
    if (desc.usage & (TextureUsage::RenderAttachment | TextureUsage::StorageBinding))
      return invalid("create_texture \"{}\": {} cannot be rendered to or stored to", label,
                     format_name(desc.format));
  }
  bool mutable_format = false;
  for (TextureFormat f : desc.view_formats) {
    if (f == desc.format) continue;
    if (remove_srgb_suffix(f) != remove_srgb_suffix(desc.format))
      return invalid("create_texture \"{}\": view format {} is not a form of {}", label,
                     format_name(f), format_name(desc.format));
    mutable_format = true;
  }

  VkFormatProperties fp{};
  vkGetPhysicalDeviceFormatProperties(dev.adapter->physical, to_vk(desc.format), &fp);
  const auto features = fp.optimalTilingFeatures;
  if ((desc.usage & TextureUsage::RenderAttachment) && !(features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
    return fail(ErrorKind::Unsupported, fmt::format("create_texture \"{}\": the device cannot render to {}",
                                                    label, format_name(desc.format)));
  if ((desc.usage & TextureUsage::TextureBinding) && !(features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT))
    return fail(ErrorKind::Unsupported, fmt::format("create_texture \"{}\": the device cannot sample {}",
                                                    label, format_name(desc.format)));
  if ((desc.usage & TextureUsage::StorageBinding) && !is_storage_format(desc.format))
    return invalid("create_texture \"{}\": {} cannot be a storage texture", label,
                   format_name(desc.format));
  if ((desc.usage & TextureUsage::StorageBinding) && !(features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT))
    return fail(ErrorKind::Unsupported,
                fmt::format("create_texture \"{}\": the device cannot use {} as a storage texture",
                            label, format_name(desc.format)));

  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  std::vector<VkFormat> list;
  VkImageFormatListCreateInfo list_info{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  if (mutable_format) {
    info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    list.push_back(to_vk(desc.format));
    for (TextureFormat f : desc.view_formats)
      if (f != desc.format) list.push_back(to_vk(f));
    list_info.viewFormatCount = static_cast<uint32_t>(list.size());
    list_info.pViewFormats = list.data();
    info.pNext = &list_info;
  }
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = to_vk(desc.format);
  info.extent = {s.width, s.height, 1};
  info.mipLevels = desc.mip_level_count;
  info.arrayLayers = s.depth_or_array_layers;
  info.samples = static_cast<VkSampleCountFlagBits>(desc.sample_count);
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Transfer-destination use is added so that the new texture can be zeroed.
  info.usage = to_vk_image_usage(desc.usage) | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

  VkImageFormatProperties props{};
  VkResult r = vkGetPhysicalDeviceImageFormatProperties(dev.adapter->physical, info.format, info.imageType,
                                                        info.tiling, info.usage, info.flags, &props);
  if (r != VK_SUCCESS || !(props.sampleCounts & info.samples))
    return fail(ErrorKind::Unsupported,
                fmt::format("create_texture \"{}\": the device does not support {} with {} samples "
                            "for this usage",
                            label, format_name(desc.format), desc.sample_count));

  auto t = std::make_shared<TextureImpl>();
  t->device = impl->device;
  t->label = desc.label;
  t->size = s;
  t->mip_level_count = desc.mip_level_count;
  t->sample_count = desc.sample_count;
  t->format = desc.format;
  t->usage = desc.usage;
  t->view_formats = desc.view_formats;
  r = vkCreateImage(dev.device, &info, nullptr, &t->image);
  if (r != VK_SUCCESS) {
    t->image = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating texture \"{}\"", label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(t->image), desc.label);
  VkMemoryRequirements req{};
  vkGetImageMemoryRequirements(dev.device, t->image, &req);
  auto memory = allocate_memory(dev, req, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, nullptr, desc.label);
  if (!memory) return tl::unexpected(memory.error());
  t->memory = *memory;
  vkBindImageMemory(dev.device, t->image, t->memory, 0);

  // Into the general layout for good, and zeroed, before any submission.
  std::lock_guard lock(dev.mutex);
  auto cb = dev.pending_locked();
  if (!cb) return tl::unexpected(cb.error());
  VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0,
                                VK_REMAINING_ARRAY_LAYERS};
  image_transition(*cb, t->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  if (!is_compressed(desc.format)) {
    VkClearColorValue zero{};
    vkCmdClearColorImage(*cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
  } else {
    const BlockInfo block = block_info(desc.format);
    for (uint32_t level = 0; level < desc.mip_level_count; ++level) {
      const uint32_t bw = (mip_extent(s.width, level) + 3) / 4;
      const uint32_t bh = (mip_extent(s.height, level) + 3) / 4;
      const uint64_t bytes = uint64_t{bw} * bh * block.bytes * s.depth_or_array_layers;
      auto staged = dev.reserve_staging_locked(bytes, 16);
      if (!staged) return tl::unexpected(staged.error());
      std::memset(staged->data, 0, bytes);
      VkBufferImageCopy region{};
      region.bufferOffset = staged->offset;
      region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, s.depth_or_array_layers};
      region.imageExtent = {mip_extent(s.width, level), mip_extent(s.height, level), 1};
      vkCmdCopyBufferToImage(*cb, staged->buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    }
  }
  image_transition(*cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL);
  dev.pending->keepalive.push_back(t);
  Texture out;
  out.impl = std::move(t);
  return out;
}

const std::string& Texture::label() const { return impl->label; }
Extent3d Texture::size() const { return impl->size; }
uint32_t Texture::mip_level_count() const { return impl->mip_level_count; }
uint32_t Texture::sample_count() const { return impl->sample_count; }
TextureFormat Texture::format() const { return impl->format; }
TextureUsageFlags Texture::usage() const { return impl->usage; }

Result<TextureView> Texture::create_view(const TextureViewDescriptor& desc) const {
  auto& t = *impl;
  const TextureFormat format = desc.format == TextureFormat::Undefined ? t.format : desc.format;
  if (format != t.format &&
      std::find(t.view_formats.begin(), t.view_formats.end(), format) == t.view_formats.end())
    return invalid("create_view \"{}\": texture \"{}\" was not created for view format {}", desc.label,
                   t.label, format_name(format));
  const uint32_t mips = desc.mip_level_count ? desc.mip_level_count
                                              : t.mip_level_count - std::min(desc.base_mip_level, t.mip_level_count);
  const uint32_t layers = desc.array_layer_count
                              ? desc.array_layer_count
                              : t.size.depth_or_array_layers -
                                    std::min(desc.base_array_layer, t.size.depth_or_array_layers);
  if (mips == 0 || uint64_t{desc.base_mip_level} + mips > t.mip_level_count)
    return invalid("create_view \"{}\": mip levels {}+{} exceed the {} of texture \"{}\"", desc.label,
                   desc.base_mip_level, mips, t.mip_level_count, t.label);
  if (layers == 0 || uint64_t{desc.base_array_layer} + layers > t.size.depth_or_array_layers)
    return invalid("create_view \"{}\": layers {}+{} exceed the {} of texture \"{}\"", desc.label,
                   desc.base_array_layer, layers, t.size.depth_or_array_layers, t.label);
  auto v = std::make_shared<TextureViewImpl>();
  v->texture = impl;
  v->label = desc.label;
  v->format = format;
  v->base_mip_level = desc.base_mip_level;
  v->mip_level_count = mips;
  v->base_array_layer = desc.base_array_layer;
  v->array_layer_count = layers;
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = t.image;
  info.viewType = layers == 1 ? VK_IMAGE_VIEW_TYPE_2D : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  info.format = to_vk(format);
  info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, desc.base_mip_level, mips, desc.base_array_layer,
                           layers};
  // A view in a format that cannot be stored (the sRGB form of a storage
  // texture) leaves the storage usage out, as the driver requires.
  VkImageViewUsageCreateInfo usage{VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO};
  if ((t.usage & TextureUsage::StorageBinding) && !is_storage_format(format)) {
    usage.usage = to_vk_image_usage(t.usage & ~TextureUsage::StorageBinding);
    info.pNext = &usage;
  }
  VkResult r = vkCreateImageView(t.device->device, &info, nullptr, &v->view);
  if (r != VK_SUCCESS) {
    v->view = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating view of texture \"{}\"", t.label), r);
  }
  t.device->set_name(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<uint64_t>(v->view), desc.label);
  TextureView out;
  out.impl = std::move(v);
  return out;
}

const std::string& TextureView::label() const { return impl->label; }
Texture TextureView::texture() const {
  Texture t;
  t.impl = impl->texture;
  return t;
}
TextureFormat TextureView::format() const { return impl->format; }
Extent3d TextureView::size() const {
  const auto& s = impl->texture->size;
  return {mip_extent(s.width, impl->base_mip_level), mip_extent(s.height, impl->base_mip_level),
          impl->array_layer_count};
}
uint32_t TextureView::sample_count() const { return impl->texture->sample_count; }

// ---- Sampler

Result<Sampler> Device::create_sampler(const SamplerDescriptor& desc) const {
  auto& dev = *impl->device;
  if (!(desc.lod_min_clamp >= 0.0f) || !(desc.lod_max_clamp >= desc.lod_min_clamp))
    return invalid("create_sampler \"{}\": level-of-detail clamp {}..{} is not an ordered, "
                   "non-negative range", desc.label, desc.lod_min_clamp, desc.lod_max_clamp);
  if (desc.anisotropy_clamp != 1)
    return fail(ErrorKind::Unsupported,
                fmt::format("create_sampler \"{}\": anisotropic filtering is not enabled", desc.label));
  auto s = std::make_shared<SamplerImpl>();
  s->device = impl->device;
  s->label = desc.label;
  s->filtering = desc.mag_filter == FilterMode::Linear || desc.min_filter == FilterMode::Linear ||
                 desc.mipmap_filter == FilterMode::Linear;
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = to_vk(desc.mag_filter);
  info.minFilter = to_vk(desc.min_filter);
  info.mipmapMode = desc.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                             : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = to_vk(desc.address_mode_u);
  info.addressModeV = to_vk(desc.address_mode_v);
  info.addressModeW = to_vk(desc.address_mode_w);
  info.minLod = desc.lod_min_clamp;
  info.maxLod = desc.lod_max_clamp;
  info.maxAnisotropy = 1.0f;
  VkResult r = vkCreateSampler(dev.device, &info, nullptr, &s->sampler);
  if (r != VK_SUCCESS) {
    s->sampler = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating sampler \"{}\"", desc.label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<uint64_t>(s->sampler), desc.label);
  Sampler out;
  out.impl = std::move(s);
  return out;
}

const std::string& Sampler::label() const { return impl->label; }

// ---- Bind group layouts and bind groups

Result<BindGroupLayout> Device::create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const {
  auto& dev = *impl->device;
  auto entries = desc.entries;
  std::sort(entries.begin(), entries.end(),
            [](const BindGroupLayoutEntry& a, const BindGroupLayoutEntry& b) { return a.binding < b.binding; });
  if (entries.size() > dev.limits.max_bindings_per_bind_group)
    return invalid("create_bind_group_layout \"{}\": {} entries exceed the device's {}", desc.label,
                   entries.size(), dev.limits.max_bindings_per_bind_group);
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  uint32_t dynamic = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (i > 0 && entries[i - 1].binding == e.binding)
      return invalid("create_bind_group_layout \"{}\": binding {} appears twice", desc.label, e.binding);
    const int kinds = int{e.buffer.has_value()} + int{e.texture.has_value()} +
                      int{e.sampler.has_value()} + int{e.storage_texture.has_value()};
    if (kinds != 1)
      return invalid("create_bind_group_layout \"{}\": binding {} must be exactly one of buffer, "
                     "texture, sampler or storage texture", desc.label, e.binding);
    if (e.storage_texture) {
      const TextureFormat f = e.storage_texture->format;
      if (!is_storage_format(f))
        return invalid("create_bind_group_layout \"{}\": binding {} cannot store {}", desc.label,
                       e.binding, format_name(f));
      VkFormatProperties fp{};
      vkGetPhysicalDeviceFormatProperties(dev.adapter->physical, to_vk(f), &fp);
      if (!(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT))
        return fail(ErrorKind::Unsupported,
                    fmt::format("create_bind_group_layout \"{}\": the device cannot use {} as a "
                                "storage texture", desc.label, format_name(f)));
    }
    if (e.visibility == 0 || (e.visibility & ~(ShaderStage::Vertex | ShaderStage::Fragment | ShaderStage::Compute)))
      return invalid("create_bind_group_layout \"{}\": binding {} has no valid visibility", desc.label,
                     e.binding);
    if (e.buffer && e.buffer->has_dynamic_offset) ++dynamic;
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = descriptor_type(e);
    b.descriptorCount = 1;
    b.stageFlags = to_vk_stages(e.visibility);
    bindings.push_back(b);
  }
  if (auto ok = check_binding_counts(dev, {&entries}, fmt::format("create_bind_group_layout \"{}\"", desc.label));
      !ok)
    return tl::unexpected(ok.error());
  auto l = std::make_shared<BindGroupLayoutImpl>();
  l->device = impl->device;
  l->label = desc.label;
  l->entries = std::move(entries);
  l->dynamic_count = dynamic;
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkResult r = vkCreateDescriptorSetLayout(dev.device, &info, nullptr, &l->layout);
  if (r != VK_SUCCESS) {
    l->layout = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating bind group layout \"{}\"", desc.label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<uint64_t>(l->layout), desc.label);
  BindGroupLayout out;
  out.impl = std::move(l);
  return out;
}

const std::string& BindGroupLayout::label() const { return impl->label; }

Result<BindGroup> Device::create_bind_group(const BindGroupDescriptor& desc) const {
  auto& dev = *impl->device;
  if (!desc.layout) return invalid("create_bind_group \"{}\": the layout is empty", desc.label);
  const auto& layout = *desc.layout.impl;
  if (desc.entries.size() != layout.entries.size())
    return invalid("create_bind_group \"{}\": {} entries for a layout of {}", desc.label,
                   desc.entries.size(), layout.entries.size());

  auto g = std::make_shared<BindGroupImpl>();
  g->device = impl->device;
  g->layout = desc.layout.impl;
  g->label = desc.label;

  std::vector<VkDescriptorBufferInfo> buffer_infos(desc.entries.size());
  std::vector<VkDescriptorImageInfo> image_infos(desc.entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  std::set<uint32_t> seen;
  std::vector<std::pair<uint32_t, BindGroupImpl::DynamicRange>> dynamic;
  const auto& limits = dev.limits;

  for (size_t i = 0; i < desc.entries.size(); ++i) {
    const auto& e = desc.entries[i];
    auto it = std::find_if(layout.entries.begin(), layout.entries.end(),
                           [&](const BindGroupLayoutEntry& le) { return le.binding == e.binding; });
    if (it == layout.entries.end())
      return invalid("create_bind_group \"{}\": binding {} is not in layout \"{}\"", desc.label,
                     e.binding, layout.label);
    if (!seen.insert(e.binding).second)
      return invalid("create_bind_group \"{}\": binding {} appears twice", desc.label, e.binding);
    const auto& le = *it;
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstBinding = e.binding;
    w.descriptorCount = 1;
    w.descriptorType = descriptor_type(le);
    if (le.buffer) {
      if (!e.buffer || !e.buffer->buffer)
        return invalid("create_bind_group \"{}\": binding {} needs a buffer", desc.label, e.binding);
      const auto& b = *e.buffer->buffer.impl;
      const bool uniform = le.buffer->type == BufferBindingType::Uniform;
      if (!(b.usage & (uniform ? BufferUsage::Uniform : BufferUsage::Storage)))
        return invalid("create_bind_group \"{}\": buffer \"{}\" at binding {} lacks the {} usage",
                       desc.label, b.label, e.binding, uniform ? "Uniform" : "Storage");
      const uint64_t offset = e.buffer->offset;
      const uint64_t align = uniform ? limits.min_uniform_buffer_offset_alignment
                                     : limits.min_storage_buffer_offset_alignment;
      if (offset % align != 0)
        return invalid("create_bind_group \"{}\": offset {} at binding {} is not a multiple of {}",
                       desc.label, offset, e.binding, align);
      if (offset > b.size)
        return invalid("create_bind_group \"{}\": offset {} lies beyond buffer \"{}\" of {} bytes",
                       desc.label, offset, b.label, b.size);
      const uint64_t size = e.buffer->size ? e.buffer->size : b.size - offset;
      if (size == 0 || size > b.size - offset)
        return invalid("create_bind_group \"{}\": {} bytes at offset {} do not fit buffer \"{}\" of {} "
                       "bytes", desc.label, size, offset, b.label, b.size);
      const uint64_t max = uniform ? limits.max_uniform_buffer_binding_size
                                   : limits.max_storage_buffer_binding_size;
      if (size > max)
        return invalid("create_bind_group \"{}\": binding {} of {} bytes exceeds the device's {}",
                       desc.label, e.binding, size, max);
      if (size < le.buffer->min_binding_size)
        return invalid("create_bind_group \"{}\": binding {} of {} bytes is below its minimum {}",
                       desc.label, e.binding, size, le.buffer->min_binding_size);
      if (!uniform && size % 4 != 0)
        return invalid("create_bind_group \"{}\": storage binding {} size {} is not a multiple of 4",
                       desc.label, e.binding, size);
      buffer_infos[i] = {b.buffer, offset, size};
      w.pBufferInfo = &buffer_infos[i];
      g->resources.push_back(e.buffer->buffer.impl);
      g->buffers.push_back(e.buffer->buffer.impl);
      if (le.buffer->has_dynamic_offset)
        dynamic.push_back({e.binding, {offset, size, b.size, static_cast<uint32_t>(align)}});
    } else if (le.texture) {
      if (!e.texture_view || !*e.texture_view)
        return invalid("create_bind_group \"{}\": binding {} needs a texture view", desc.label, e.binding);
      const auto& v = *e.texture_view->impl;
      const auto& t = *v.texture;
      if (!(t.usage & TextureUsage::TextureBinding))
        return invalid("create_bind_group \"{}\": texture \"{}\" at binding {} lacks the "
                       "TextureBinding usage", desc.label, t.label, e.binding);
      if ((t.sample_count > 1) != le.texture->multisampled)
        return invalid("create_bind_group \"{}\": binding {} expects a {}multisampled texture",
                       desc.label, e.binding, le.texture->multisampled ? "" : "non-");
      if (v.array_layer_count != 1)
        return invalid("create_bind_group \"{}\": binding {} takes a 2-D view, not {} layers",
                       desc.label, e.binding, v.array_layer_count);
      if (le.texture->sample_type == TextureSampleType::Uint ||
          le.texture->sample_type == TextureSampleType::Sint ||
          (le.texture->sample_type == TextureSampleType::Float && !filterable(v.format)))
        return invalid("create_bind_group \"{}\": format {} does not match the sample type of binding {}",
                       desc.label, format_name(v.format), e.binding);
      image_infos[i] = {VK_NULL_HANDLE, v.view, VK_IMAGE_LAYOUT_GENERAL};
      w.pImageInfo = &image_infos[i];
      g->resources.push_back(e.texture_view->impl);
    } else if (le.storage_texture) {
      if (!e.texture_view || !*e.texture_view)
        return invalid("create_bind_group \"{}\": binding {} needs a texture view", desc.label, e.binding);
      const auto& v = *e.texture_view->impl;
      const auto& t = *v.texture;
      if (!(t.usage & TextureUsage::StorageBinding))
        return invalid("create_bind_group \"{}\": texture \"{}\" at binding {} lacks the "
                       "StorageBinding usage", desc.label, t.label, e.binding);
      if (v.format != le.storage_texture->format)
        return invalid("create_bind_group \"{}\": binding {} stores {}, the view is {}", desc.label,
                       e.binding, format_name(le.storage_texture->format), format_name(v.format));
      if (v.mip_level_count != 1 || v.array_layer_count != 1)
        return invalid("create_bind_group \"{}\": binding {} takes one mip level of one layer, "
                       "not {} levels of {} layers", desc.label, e.binding, v.mip_level_count,
                       v.array_layer_count);
      image_infos[i] = {VK_NULL_HANDLE, v.view, VK_IMAGE_LAYOUT_GENERAL};
      w.pImageInfo = &image_infos[i];
      g->resources.push_back(e.texture_view->impl);
    } else {
      if (!e.sampler || !*e.sampler)
        return invalid("create_bind_group \"{}\": binding {} needs a sampler", desc.label, e.binding);
      const auto& s = *e.sampler->impl;
      if (le.sampler->type == SamplerBindingType::NonFiltering && s.filtering)
        return invalid("create_bind_group \"{}\": binding {} takes a non-filtering sampler, \"{}\" "
                       "filters", desc.label, e.binding, s.label);
      image_infos[i] = {s.sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
      w.pImageInfo = &image_infos[i];
      g->resources.push_back(e.sampler->impl);
    }
    writes.push_back(w);
  }
  std::sort(dynamic.begin(), dynamic.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& d : dynamic) g->dynamic_ranges.push_back(d.second);

  {
    std::lock_guard lock(dev.descriptor_mutex);
    auto set = allocate_set(dev, layout.layout, desc.entries.size());
    if (!set) return tl::unexpected(set.error());
    g->set = set->first;
    g->chunk = set->second;
  }
  for (auto& w : writes) w.dstSet = g->set;
  vkUpdateDescriptorSets(dev.device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
  BindGroup out;
  out.impl = std::move(g);
  return out;
}

const std::string& BindGroup::label() const { return impl->label; }

// ---- Pipeline layouts

Result<PipelineLayout> Device::create_pipeline_layout(const PipelineLayoutDescriptor& desc) const {
  auto& dev = *impl->device;
  if (desc.bind_group_layouts.size() > dev.limits.max_bind_groups)
    return invalid("create_pipeline_layout \"{}\": {} bind groups exceed the device's {}", desc.label,
                   desc.bind_group_layouts.size(), dev.limits.max_bind_groups);
  std::vector<const std::vector<BindGroupLayoutEntry>*> groups;
  std::vector<VkDescriptorSetLayout> sets;
  auto l = std::make_shared<PipelineLayoutImpl>();
  for (const auto& g : desc.bind_group_layouts) {
    if (!g) return invalid("create_pipeline_layout \"{}\": a bind group layout is empty", desc.label);
    groups.push_back(&g.impl->entries);
    sets.push_back(g.impl->layout);
    l->groups.push_back(g.impl);
  }
  if (auto ok = check_binding_counts(dev, groups, fmt::format("create_pipeline_layout \"{}\"", desc.label));
      !ok)
    return tl::unexpected(ok.error());
  l->device = impl->device;
  l->label = desc.label;
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  VkResult r = vkCreatePipelineLayout(dev.device, &info, nullptr, &l->layout);
  if (r != VK_SUCCESS) {
    l->layout = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating pipeline layout \"{}\"", desc.label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<uint64_t>(l->layout), desc.label);
  PipelineLayout out;
  out.impl = std::move(l);
  return out;
}

const std::string& PipelineLayout::label() const { return impl->label; }

// ---- Query sets

Result<QuerySet> Device::create_query_set(const QuerySetDescriptor& desc) const {
  auto& dev = *impl->device;
  if (!dev.features.contains(Feature::TimestampQuery))
    return fail(ErrorKind::Unsupported,
                fmt::format("create_query_set \"{}\": the TimestampQuery feature is not enabled", desc.label));
  if (desc.count == 0 || desc.count > 4096)
    return invalid("create_query_set \"{}\": {} queries; a set holds 1 to 4096", desc.label, desc.count);
  auto q = std::make_shared<QuerySetImpl>();
  q->device = impl->device;
  q->label = desc.label;
  q->count = desc.count;
  q->written.assign(desc.count, false);
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = desc.count;
  VkResult r = vkCreateQueryPool(dev.device, &info, nullptr, &q->pool);
  if (r != VK_SUCCESS) {
    q->pool = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating query set \"{}\"", desc.label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_QUERY_POOL, reinterpret_cast<uint64_t>(q->pool), desc.label);
  QuerySet out;
  out.impl = std::move(q);
  return out;
}

const std::string& QuerySet::label() const { return impl->label; }
uint32_t QuerySet::count() const { return impl->count; }

}  // namespace quorble::render::gpu
