// Implementation records behind the handles of gpu.h. Only the layer's own
// .cpp files include this header: it pulls in <vulkan/vulkan.h>.
//
// Lifetimes: every record holds the records it uses (a view its texture, a bind
// group its buffers and views), every command buffer holds what its commands
// use, and the device holds each submitted command buffer until the timeline
// semaphore passes its submission. A record therefore destroys its Vulkan
// object in its destructor: nothing on the GPU can still be using it.
//
// Images stay in VK_IMAGE_LAYOUT_GENERAL for their whole life (swapchain images
// move to PRESENT_SRC only to be presented), and commands are separated by full
// memory barriers. That trades some bandwidth on tiled GPUs for a layer with no
// layout tracking across command buffers recorded in any order.
#pragma once

#include <vulkan/vulkan.h>

#include <atomic>
#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "render/gpu/gpu.h"

namespace quorble::render::gpu::detail {

inline tl::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return tl::unexpected(Error{kind, std::move(message)});
}

template <class... Args>
tl::unexpected<Error> invalid(fmt::format_string<Args...> format, Args&&... args) {
  return fail(ErrorKind::Validation, fmt::format(format, std::forward<Args>(args)...));
}

// An error for a failed Vulkan call, classified by its result code.
tl::unexpected<Error> vk_fail(std::string_view what, VkResult result);
const char* vk_result_name(VkResult result);

// ---- format tables (format.cpp)
VkFormat to_vk(TextureFormat format);
TextureFormat from_vk(VkFormat format);
VkFormat to_vk(VertexFormat format);
VkBlendFactor to_vk(BlendFactor factor);
VkBlendOp to_vk(BlendOperation op);
VkSamplerAddressMode to_vk(AddressMode mode);
VkFilter to_vk(FilterMode mode);
VkPrimitiveTopology to_vk(PrimitiveTopology topology);
VkImageUsageFlags to_vk_image_usage(TextureUsageFlags usage);
VkBufferUsageFlags to_vk_buffer_usage(BufferUsageFlags usage);
VkShaderStageFlags to_vk_stages(ShaderStageFlags stages);
// Formats a storage texture binding may take (WebGPU's among ours).
bool is_storage_format(TextureFormat format);

// Checks a copy region (origin, size, blocks, mip level) against a texture.
Result<void> check_texture_region(const char* what, const TexelCopyTextureInfo& info,
                                  const Extent3d& size);
// The Vulkan extent of a checked region: whole blocks cut at the mip's edge.
VkExtent3D copy_extent(const TexelCopyTextureInfo& info, const Extent3d& size);

// A layout change of some mip levels (all layers) with a full dependency.
// Transfers run in the transfer layouts and return the image to GENERAL.
void image_transition(VkCommandBuffer cb, VkImage image, VkImageLayout from, VkImageLayout to,
                      uint32_t mip_level = 0, uint32_t mip_count = VK_REMAINING_MIP_LEVELS);

// A full execution and memory dependency between everything before and after.
void full_barrier(VkCommandBuffer cb);

struct InstanceImpl {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool validation = false;
  bool debug_utils = false;
  bool surface_extensions = false;
  PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;

  mutable std::mutex messages_mutex;
  std::vector<std::string> messages;

  ~InstanceImpl();
};

struct AdapterImpl {
  std::shared_ptr<InstanceImpl> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  uint32_t queue_family = 0;
  uint32_t api_version = 0;
  AdapterInfo info;
  Features features;
  Limits limits;
  float timestamp_period = 1.0f;
  bool robust_buffer_access = false;
};

struct StagingChunk {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* mapped = nullptr;
  uint64_t size = 0;
  uint64_t used = 0;
};

struct StagingSlice {
  VkBuffer buffer = VK_NULL_HANDLE;
  uint64_t offset = 0;
  std::byte* data = nullptr;
};

struct DescriptorPoolChunk {
  VkDescriptorPool pool = VK_NULL_HANDLE;
  uint32_t live = 0;
  bool dedicated = false;  // sized for one oversized set
};

struct MapRequest {
  std::shared_ptr<BufferImpl> buffer;
  SubmissionIndex after = 0;
  MapCallback callback;
};

struct WorkDoneCallback {
  SubmissionIndex after = 0;
  std::function<void()> callback;
};

struct InFlight {
  SubmissionIndex index = 0;
  std::vector<std::shared_ptr<CommandBufferImpl>> commands;
  std::vector<StagingChunk*> staging;
};

struct CommandBufferImpl;

struct DeviceImpl : std::enable_shared_from_this<DeviceImpl> {
  std::shared_ptr<InstanceImpl> instance;
  std::shared_ptr<AdapterImpl> adapter;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queue_family = 0;
  VkSemaphore timeline = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties memory_properties{};
  std::string label;
  Features features;
  Limits limits;
  PFN_vkCmdBeginRenderingKHR cmd_begin_rendering = nullptr;
  PFN_vkCmdEndRenderingKHR cmd_end_rendering = nullptr;
  void* shader_compiler = nullptr;  // shaderc_compiler_t, thread-safe for compiles

  // Queue state. Guarded by `mutex`; `submit_mutex` serialises vkQueueSubmit
  // and vkQueuePresentKHR, which need external synchronisation of the queue.
  std::mutex mutex;
  std::mutex submit_mutex;
  bool alive = true;  // false once the last Device and Queue handle went
  SubmissionIndex last_submitted = 0;
  std::shared_ptr<CommandBufferImpl> pending;  // queued writes, submitted first
  std::vector<StagingChunk*> pending_staging;
  StagingChunk* staging_current = nullptr;
  std::vector<StagingChunk*> staging_free;
  std::vector<VkSemaphore> pending_waits;  // binary semaphores (swapchain acquires)
  std::deque<InFlight> in_flight;
  std::vector<MapRequest> map_requests;
  std::vector<WorkDoneCallback> work_done;
  std::vector<VkCommandPool> command_pools_free;

  std::mutex descriptor_mutex;
  DescriptorPoolChunk* descriptor_current = nullptr;
  std::vector<DescriptorPoolChunk*> descriptor_free;
  std::vector<DescriptorPoolChunk*> descriptor_all;

  ~DeviceImpl();

  void set_name(VkObjectType type, uint64_t handle, const std::string& name) const;
  int32_t memory_type(uint32_t type_bits, VkMemoryPropertyFlags required,
                      VkMemoryPropertyFlags preferred) const;
  bool host_visible(uint32_t memory_type_index) const;

  // Command buffer of queued writes, begun on first use. Caller holds `mutex`.
  Result<VkCommandBuffer> pending_locked();
  // Host-visible memory read by the pending command buffer. Caller holds `mutex`.
  Result<StagingSlice> reserve_staging_locked(uint64_t bytes, uint64_t alignment);
  // Submits command buffers after the pending writes (which it also submits
  // when `buffers` is empty). `signal` is an extra binary semaphore to signal.
  // Takes `mutex`.
  Result<SubmissionIndex> submit(std::vector<std::shared_ptr<CommandBufferImpl>> buffers,
                                 VkSemaphore signal = VK_NULL_HANDLE);
  // Submits the pending writes, if any, so that mappings see them.
  Result<void> flush();
  SubmissionIndex completed() const;
  Result<PollResult> poll(PollMode mode, std::optional<std::chrono::nanoseconds> timeout);
  // A new command buffer, begun and behind a full barrier.
  Result<std::shared_ptr<CommandBufferImpl>> begin_commands();
  void release_command_pool(VkCommandPool pool);
  // Waits for the GPU and drops everything the queue holds (last handle gone).
  void shutdown();
};

// Keeps the queue state alive while a Device or Queue handle exists; its end
// breaks the cycle between in-flight work and the resources it holds.
struct DeviceOwner {
  std::shared_ptr<DeviceImpl> device;
  ~DeviceOwner() {
    if (device) device->shutdown();
  }
};

struct BufferImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* mapped = nullptr;  // persistent host pointer for host-visible memory
  uint64_t size = 0;
  BufferUsageFlags usage = 0;

  std::mutex state_mutex;
  MapState state = MapState::Unmapped;
  MapMode mode = MapMode::Read;
  uint64_t map_offset = 0;
  uint64_t map_size = 0;
  std::vector<std::byte> shadow;  // mapped at creation without host-visible memory

  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  bool owns_image = true;  // false for swapchain images
  Extent3d size;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  TextureFormat format = TextureFormat::Undefined;
  TextureUsageFlags usage = 0;
  std::vector<TextureFormat> view_formats;

  ~TextureImpl();
};

struct TextureViewImpl {
  std::shared_ptr<TextureImpl> texture;
  std::string label;
  VkImageView view = VK_NULL_HANDLE;
  TextureFormat format = TextureFormat::Undefined;
  uint32_t base_mip_level = 0;
  uint32_t mip_level_count = 1;
  uint32_t base_array_layer = 0;
  uint32_t array_layer_count = 1;

  ~TextureViewImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  VkSampler sampler = VK_NULL_HANDLE;
  bool filtering = false;
  ~SamplerImpl();
};

struct BindGroupLayoutImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
  uint32_t dynamic_count = 0;
  ~BindGroupLayoutImpl();
};

bool same_layout(const BindGroupLayoutImpl& a, const BindGroupLayoutImpl& b);

struct BindGroupImpl {
  std::shared_ptr<DeviceImpl> device;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  std::string label;
  VkDescriptorSet set = VK_NULL_HANDLE;
  DescriptorPoolChunk* chunk = nullptr;
  std::vector<std::shared_ptr<void>> resources;
  std::vector<std::shared_ptr<BufferImpl>> buffers;
  struct DynamicRange {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t buffer_size = 0;
    uint32_t alignment = 256;
  };
  std::vector<DynamicRange> dynamic_ranges;  // per dynamic entry, in binding order
  ~BindGroupImpl();
};

struct PipelineLayoutImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
  ~PipelineLayoutImpl();
};

struct ShaderModuleImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  ShaderStageKind stage = ShaderStageKind::Vertex;
  VkShaderModule module = VK_NULL_HANDLE;
  ~ShaderModuleImpl();
};

struct RenderPipelineImpl {
  std::shared_ptr<DeviceImpl> device;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::string label;
  VkPipeline pipeline = VK_NULL_HANDLE;
  std::vector<VertexBufferLayout> buffers;
  std::vector<TextureFormat> targets;
  uint32_t sample_count = 1;
  std::optional<IndexFormat> strip_index_format;
  ~RenderPipelineImpl();
};

struct ComputePipelineImpl {
  std::shared_ptr<DeviceImpl> device;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::string label;
  VkPipeline pipeline = VK_NULL_HANDLE;
  ~ComputePipelineImpl();
};

struct QuerySetImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  VkQueryPool pool = VK_NULL_HANDLE;
  uint32_t count = 0;
  std::mutex written_mutex;
  std::vector<bool> written;  // by a submitted command buffer
  ~QuerySetImpl();
};

struct CommandBufferImpl {
  std::shared_ptr<DeviceImpl> device;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> keepalive;
  std::vector<std::shared_ptr<BufferImpl>> buffers;  // checked for mappings at submit
  // Timestamp queries this buffer writes; they count as written once it is
  // submitted (resolving a query that is never written would wait forever).
  std::vector<std::pair<QuerySetImpl*, uint32_t>> timestamps;
  std::atomic<bool> submitted{false};
  ~CommandBufferImpl();
};

struct PassState {
  bool open = false;
  Extent3d size;
  uint32_t sample_count = 1;
  std::vector<TextureFormat> formats;
  std::shared_ptr<RenderPipelineImpl> pipeline;
  struct Group {
    std::shared_ptr<BindGroupImpl> group;
    std::vector<uint32_t> offsets;
    bool dirty = false;
  };
  std::array<Group, 8> groups;
  struct VertexSlot {
    std::shared_ptr<BufferImpl> buffer;
    uint64_t size = 0;
  };
  std::array<VertexSlot, 16> vertex;
  std::shared_ptr<BufferImpl> index;
  IndexFormat index_format = IndexFormat::Uint32;
  uint64_t index_size = 0;
};

struct EncoderImpl {
  std::shared_ptr<DeviceImpl> device;
  std::string label;
  std::shared_ptr<CommandBufferImpl> commands;  // null once finished
  std::optional<Error> first_error;
  PassState pass;

  template <class T>
  Result<T> note(Result<T> result) {
    if (!result && !first_error) first_error = result.error();
    return result;
  }
  void use(std::shared_ptr<void> resource) { commands->keepalive.push_back(std::move(resource)); }
  void use_buffer(const std::shared_ptr<BufferImpl>& buffer) {
    commands->keepalive.push_back(buffer);
    commands->buffers.push_back(buffer);
  }
};

struct SurfaceImpl;

}  // namespace quorble::render::gpu::detail
