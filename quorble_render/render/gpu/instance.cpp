// Instance, adapter and device creation.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <cstring>

#include "render/gpu/vk_internal.h"

namespace quorble::render::gpu {
namespace detail {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* user) {
  auto* instance = static_cast<InstanceImpl*>(user);
  const char* text = data && data->pMessage ? data->pMessage : "";
  const bool counts = (types & (VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT)) != 0 &&
                      severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
  if (counts) {
    spdlog::warn("[gpu validation] {}", text);
    std::lock_guard lock(instance->messages_mutex);
    instance->messages.emplace_back(text);
  } else if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
    spdlog::debug("[gpu] {}", text);
  }
  return VK_FALSE;
}

bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

std::vector<VkExtensionProperties> device_extensions(VkPhysicalDevice physical) {
  uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> list(count);
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, list.data());
  return list;
}

DeviceType to_device_type(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

// The adapter's WebGPU limits, read from Vulkan's.
Limits read_limits(VkPhysicalDevice physical, const VkPhysicalDeviceLimits& l) {
  VkPhysicalDeviceMaintenance3Properties m3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  p2.pNext = &m3;
  vkGetPhysicalDeviceProperties2(physical, &p2);

  Limits out;
  out.max_texture_dimension_1d = l.maxImageDimension1D;
  out.max_texture_dimension_2d = l.maxImageDimension2D;
  out.max_texture_dimension_3d = l.maxImageDimension3D;
  out.max_texture_array_layers = l.maxImageArrayLayers;
  out.max_bind_groups = std::min<uint32_t>(l.maxBoundDescriptorSets, 8);
  out.max_bindings_per_bind_group = 65535;
  out.max_dynamic_uniform_buffers_per_pipeline_layout = l.maxDescriptorSetUniformBuffersDynamic;
  out.max_dynamic_storage_buffers_per_pipeline_layout = l.maxDescriptorSetStorageBuffersDynamic;
  out.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
  out.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
  out.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
  out.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
  out.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
  out.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
  out.max_storage_buffer_binding_size = l.maxStorageBufferRange;
  // WebGPU alignments are powers of two of at least 32.
  out.min_uniform_buffer_offset_alignment =
      std::max<uint32_t>(32, static_cast<uint32_t>(l.minUniformBufferOffsetAlignment));
  out.min_storage_buffer_offset_alignment =
      std::max<uint32_t>(32, static_cast<uint32_t>(l.minStorageBufferOffsetAlignment));
  out.max_vertex_buffers = std::min<uint32_t>(l.maxVertexInputBindings, 16);
  out.max_buffer_size = m3.maxMemoryAllocationSize;
  out.max_vertex_attributes = std::min<uint32_t>(l.maxVertexInputAttributes, 32);
  out.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
  out.max_inter_stage_shader_variables = l.maxVertexOutputComponents / 4;
  out.max_color_attachments = std::min<uint32_t>(l.maxColorAttachments, 8);
  out.max_color_attachment_bytes_per_sample = 32;
  out.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
  out.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
  out.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
  out.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
  out.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
  out.max_compute_workgroups_per_dimension =
      std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1],
                l.maxComputeWorkGroupCount[2]});
  return out;
}

// Logs a limit the device changed the first time this process meets that
// change: every headless export and preview asks for a device, and the
// same adapter answers the same way each time.
void log_limit_change_once(std::string message) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    if (!logged.insert(message).second) return;
  }
  spdlog::info("{}", message);
}

// Asks for what the adapter offers: lowers each maximum it cannot give and
// raises each alignment it cannot honour. The renderer works within the
// granted limits, so a change is information, not a warning.
Limits grant_limits(const Limits& requested, const Limits& adapter) {
  Limits out = requested;
  auto lower = [](const char* name, auto& value, auto available) {
    if (value > available) {
      log_limit_change_once(fmt::format("GPU limit {}: requested {}, the device supports {}; using {}",
                                        name, value, available, available));
      value = available;
    }
  };
  auto raise = [](const char* name, auto& value, auto required) {
    if (value < required) {
      log_limit_change_once(fmt::format("GPU limit {}: requested {}, the device needs at least {}; using {}",
                                        name, value, required, required));
      value = required;
    }
  };
#define QUORBLE_LOWER(field) lower(#field, out.field, adapter.field)
  QUORBLE_LOWER(max_texture_dimension_1d);
  QUORBLE_LOWER(max_texture_dimension_2d);
  QUORBLE_LOWER(max_texture_dimension_3d);
  QUORBLE_LOWER(max_texture_array_layers);
  QUORBLE_LOWER(max_bind_groups);
  QUORBLE_LOWER(max_bindings_per_bind_group);
  QUORBLE_LOWER(max_dynamic_uniform_buffers_per_pipeline_layout);
  QUORBLE_LOWER(max_dynamic_storage_buffers_per_pipeline_layout);
  QUORBLE_LOWER(max_sampled_textures_per_shader_stage);
  QUORBLE_LOWER(max_samplers_per_shader_stage);
  QUORBLE_LOWER(max_storage_buffers_per_shader_stage);
  QUORBLE_LOWER(max_storage_textures_per_shader_stage);
  QUORBLE_LOWER(max_uniform_buffers_per_shader_stage);
  QUORBLE_LOWER(max_uniform_buffer_binding_size);
  QUORBLE_LOWER(max_storage_buffer_binding_size);
  QUORBLE_LOWER(max_vertex_buffers);
  QUORBLE_LOWER(max_buffer_size);
  QUORBLE_LOWER(max_vertex_attributes);
  QUORBLE_LOWER(max_vertex_buffer_array_stride);
  QUORBLE_LOWER(max_inter_stage_shader_variables);
  QUORBLE_LOWER(max_color_attachments);
  QUORBLE_LOWER(max_color_attachment_bytes_per_sample);
  QUORBLE_LOWER(max_compute_workgroup_storage_size);
  QUORBLE_LOWER(max_compute_invocations_per_workgroup);
  QUORBLE_LOWER(max_compute_workgroup_size_x);
  QUORBLE_LOWER(max_compute_workgroup_size_y);
  QUORBLE_LOWER(max_compute_workgroup_size_z);
  QUORBLE_LOWER(max_compute_workgroups_per_dimension);
#undef QUORBLE_LOWER
  raise("min_uniform_buffer_offset_alignment", out.min_uniform_buffer_offset_alignment,
        adapter.min_uniform_buffer_offset_alignment);
  raise("min_storage_buffer_offset_alignment", out.min_storage_buffer_offset_alignment,
        adapter.min_storage_buffer_offset_alignment);
  return out;
}

struct Candidate {
  std::shared_ptr<AdapterImpl> adapter;
  int rank = 0;
};

int preference_rank(DeviceType type, PowerPreference preference) {
  switch (preference) {
    case PowerPreference::LowPower:
      switch (type) {
        case DeviceType::IntegratedGpu: return 0;
        case DeviceType::DiscreteGpu: return 1;
        case DeviceType::VirtualGpu: return 2;
        case DeviceType::Cpu: return 3;
        default: return 4;
      }
    default:
      switch (type) {
        case DeviceType::DiscreteGpu: return 0;
        case DeviceType::IntegratedGpu: return 1;
        case DeviceType::VirtualGpu: return 2;
        case DeviceType::Cpu: return 3;
        default: return 4;
      }
  }
}

// Reads one physical device; empty when it cannot run the layer (Vulkan 1.2
// with timeline semaphores and dynamic rendering, and a graphics queue).
std::shared_ptr<AdapterImpl> describe(const std::shared_ptr<InstanceImpl>& instance,
                                      VkPhysicalDevice physical) {
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(physical, &props);
  if (props.apiVersion < VK_API_VERSION_1_2) return nullptr;
  const auto extensions = device_extensions(physical);
  if (!has_extension(extensions, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME)) return nullptr;

  VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR};
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  v12.pNext = &dynamic;
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &v12;
  vkGetPhysicalDeviceFeatures2(physical, &features);
  if (!v12.timelineSemaphore || !dynamic.dynamicRendering) return nullptr;

  uint32_t family_count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
  std::vector<VkQueueFamilyProperties> families(family_count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
  int family = -1;
  for (uint32_t i = 0; i < family_count; ++i) {
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
      family = static_cast<int>(i);
      break;
    }
  }
  if (family < 0) return nullptr;

  auto adapter = std::make_shared<AdapterImpl>();
  adapter->instance = instance;
  adapter->physical = physical;
  adapter->queue_family = static_cast<uint32_t>(family);
  adapter->api_version = props.apiVersion;
  adapter->info.name = props.deviceName;
  adapter->info.vendor = props.vendorID;
  adapter->info.device = props.deviceID;
  adapter->info.device_type = to_device_type(props.deviceType);

  VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
  VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  p2.pNext = &driver;
  vkGetPhysicalDeviceProperties2(physical, &p2);
  adapter->info.driver = driver.driverName;
  adapter->info.driver_info = driver.driverInfo;

  adapter->limits = read_limits(physical, props.limits);
  adapter->timestamp_period = props.limits.timestampPeriod;
  adapter->robust_buffer_access = features.features.robustBufferAccess == VK_TRUE;
  if (props.limits.timestampComputeAndGraphics && families[family].timestampValidBits > 0) {
    adapter->features.insert(Feature::TimestampQuery);
    adapter->features.insert(Feature::TimestampQueryInsideEncoders);
  }
  if (features.features.textureCompressionBC) {
    VkFormatProperties fp{};
    vkGetPhysicalDeviceFormatProperties(physical, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, &fp);
    if (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
      adapter->features.insert(Feature::TextureCompressionBc);
  }
  return adapter;
}

}  // namespace

InstanceImpl::~InstanceImpl() {
  if (messenger != VK_NULL_HANDLE) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

void DeviceImpl::set_name(VkObjectType type, uint64_t handle, const std::string& name) const {
  if (!instance->set_object_name || name.empty() || handle == 0) return;
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = name.c_str();
  instance->set_object_name(device, &info);
}

int32_t DeviceImpl::memory_type(uint32_t type_bits, VkMemoryPropertyFlags required,
                                VkMemoryPropertyFlags preferred) const {
  int32_t fallback = -1;
  for (uint32_t i = 0; i < memory_properties.memoryTypeCount; ++i) {
    if (!(type_bits & (1u << i))) continue;
    const auto flags = memory_properties.memoryTypes[i].propertyFlags;
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) return static_cast<int32_t>(i);
    if (fallback < 0) fallback = static_cast<int32_t>(i);
  }
  return fallback;
}

bool DeviceImpl::host_visible(uint32_t index) const {
  return (memory_properties.memoryTypes[index].propertyFlags &
          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
}

}  // namespace detail

using namespace detail;

Result<Instance> Instance::create(const InstanceDescriptor& desc) {
  auto impl = std::make_shared<InstanceImpl>();
  impl->validation = desc.validation;

  uint32_t ext_count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &ext_count, nullptr);
  std::vector<VkExtensionProperties> available(ext_count);
  vkEnumerateInstanceExtensionProperties(nullptr, &ext_count, available.data());

  std::vector<const char*> extensions;
  if (has_extension(available, VK_KHR_SURFACE_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    for (const char* name : {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"}) {
      if (has_extension(available, name)) {
        extensions.push_back(name);
        impl->surface_extensions = true;
      }
    }
  }

  std::vector<const char*> layers;
  if (desc.validation) {
    uint32_t layer_count = 0;
    vkEnumerateInstanceLayerProperties(&layer_count, nullptr);
    std::vector<VkLayerProperties> installed(layer_count);
    vkEnumerateInstanceLayerProperties(&layer_count, installed.data());
    const bool found = std::any_of(installed.begin(), installed.end(), [](const VkLayerProperties& l) {
      return std::strcmp(l.layerName, kValidationLayer) == 0;
    });
    if (!found) {
      return fail(ErrorKind::Unsupported,
                  "the Vulkan validation layer VK_LAYER_KHRONOS_validation is not installed "
                  "(Debian package vulkan-validationlayers)");
    }
    if (!has_extension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
      // The layer itself provides the extension; ask it.
      uint32_t count = 0;
      vkEnumerateInstanceExtensionProperties(kValidationLayer, &count, nullptr);
      std::vector<VkExtensionProperties> layer_ext(count);
      vkEnumerateInstanceExtensionProperties(kValidationLayer, &count, layer_ext.data());
      available.insert(available.end(), layer_ext.begin(), layer_ext.end());
    }
    layers.push_back(kValidationLayer);
  }
  if (desc.validation && has_extension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    impl->debug_utils = true;
  }

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Quorble";
  app.pEngineName = "Quorble";
  app.apiVersion = VK_API_VERSION_1_2;

  VkDebugUtilsMessengerCreateInfoEXT messenger_info{
      VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messenger_info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                   VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  messenger_info.pfnUserCallback = debug_callback;
  messenger_info.pUserData = impl.get();

  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  if (impl->debug_utils) info.pNext = &messenger_info;

  VkResult r = vkCreateInstance(&info, nullptr, &impl->instance);
  if (r != VK_SUCCESS) {
    impl->instance = VK_NULL_HANDLE;
    return vk_fail("vkCreateInstance", r);
  }
  if (impl->debug_utils) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(impl->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (!create || create(impl->instance, &messenger_info, nullptr, &impl->messenger) != VK_SUCCESS)
      return fail(ErrorKind::Internal, "could not install the validation message callback");
    impl->set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetInstanceProcAddr(impl->instance, "vkSetDebugUtilsObjectNameEXT"));
  }
  Instance out;
  out.impl = std::move(impl);
  return out;
}

namespace {
std::vector<std::shared_ptr<AdapterImpl>> all_adapters(const std::shared_ptr<InstanceImpl>& instance) {
  uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance->instance, &count, devices.data());
  std::vector<std::shared_ptr<AdapterImpl>> out;
  for (VkPhysicalDevice d : devices) {
    if (auto a = describe(instance, d)) out.push_back(std::move(a));
  }
  return out;
}
}  // namespace

std::vector<AdapterInfo> Instance::enumerate_adapters() const {
  std::vector<AdapterInfo> out;
  for (const auto& a : all_adapters(impl)) out.push_back(a->info);
  return out;
}

std::vector<std::string> Instance::take_validation_messages() const {
  std::lock_guard lock(impl->messages_mutex);
  return std::exchange(impl->messages, {});
}

size_t Instance::validation_message_count() const {
  std::lock_guard lock(impl->messages_mutex);
  return impl->messages.size();
}

}  // namespace quorble::render::gpu

// Present support is asked of the surface's own file; declared here to keep
// the adapter choice in one place.
namespace quorble::render::gpu::detail {
bool surface_supported(const AdapterImpl& adapter, const Surface& surface);
}

namespace quorble::render::gpu {
using namespace detail;

Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  std::vector<Candidate> candidates;
  for (auto& a : all_adapters(impl)) {
    if (options.force_fallback_adapter && a->info.device_type != DeviceType::Cpu) continue;
    if (options.compatible_surface && !surface_supported(*a, *options.compatible_surface)) continue;
    const int rank = preference_rank(a->info.device_type, options.power_preference);
    candidates.push_back({std::move(a), rank});
  }
  if (candidates.empty()) {
    return fail(ErrorKind::Unsupported,
                "no Vulkan 1.2 adapter with dynamic rendering and timeline semaphores was found"
                " (install a GPU driver, or Mesa's lavapipe from mesa-vulkan-drivers)");
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
  Adapter out;
  out.impl = candidates.front().adapter;
  return out;
}

AdapterInfo Adapter::info() const { return impl->info; }
Features Adapter::features() const { return impl->features; }
Limits Adapter::limits() const { return impl->limits; }

std::vector<uint32_t> Adapter::supported_sample_counts(TextureFormat format) const {
  std::vector<uint32_t> out;
  VkImageFormatProperties props{};
  if (vkGetPhysicalDeviceImageFormatProperties(
          impl->physical, to_vk(format), VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 0, &props) != VK_SUCCESS)
    return out;
  for (uint32_t count : {1u, 4u}) {
    if (props.sampleCounts & count) out.push_back(count);
  }
  return out;
}

Result<Device> Adapter::request_device(const DeviceDescriptor& desc) const {
  const Features missing{desc.required_features.bits & ~impl->features.bits};
  if (missing.bits != 0) {
    std::string names;
    if (missing.contains(Feature::TimestampQuery)) names += " TimestampQuery";
    if (missing.contains(Feature::TimestampQueryInsideEncoders))
      names += " TimestampQueryInsideEncoders";
    if (missing.contains(Feature::TextureCompressionBc)) names += " TextureCompressionBc";
    return fail(ErrorKind::Unsupported,
                fmt::format("the adapter \"{}\" lacks the features:{}", impl->info.name, names));
  }

  auto dev = std::make_shared<DeviceImpl>();
  dev->instance = impl->instance;
  dev->adapter = impl;
  dev->queue_family = impl->queue_family;
  dev->label = desc.label;
  dev->features = desc.required_features;
  dev->limits = grant_limits(desc.required_limits, impl->limits);
  vkGetPhysicalDeviceMemoryProperties(impl->physical, &dev->memory_properties);

  const auto extensions_available = device_extensions(impl->physical);
  std::vector<const char*> extensions{VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME};
  if (has_extension(extensions_available, VK_KHR_SWAPCHAIN_EXTENSION_NAME))
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  // WebGPU lets a vertex stage write outputs the fragment stage ignores;
  // maintenance4 makes that interface match valid in Vulkan too.
  VkPhysicalDeviceMaintenance4FeaturesKHR maintenance4{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_FEATURES_KHR};
  const bool has_maintenance4 = has_extension(extensions_available, VK_KHR_MAINTENANCE_4_EXTENSION_NAME);
  if (has_maintenance4) {
    extensions.push_back(VK_KHR_MAINTENANCE_4_EXTENSION_NAME);
    maintenance4.maintenance4 = VK_TRUE;
  }

  VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR};
  dynamic.dynamicRendering = VK_TRUE;
  if (has_maintenance4) dynamic.pNext = &maintenance4;
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  v12.pNext = &dynamic;
  v12.timelineSemaphore = VK_TRUE;
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &v12;
  // Out-of-range vertex fetches through an index buffer read zero, as WebGPU
  // promises, instead of reading other memory.
  features.features.robustBufferAccess = impl->robust_buffer_access ? VK_TRUE : VK_FALSE;
  features.features.textureCompressionBC =
      desc.required_features.contains(Feature::TextureCompressionBc) ? VK_TRUE : VK_FALSE;

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue_info.queueFamilyIndex = impl->queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;

  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &features;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkResult r = vkCreateDevice(impl->physical, &info, nullptr, &dev->device);
  if (r != VK_SUCCESS) {
    dev->device = VK_NULL_HANDLE;
    return vk_fail("vkCreateDevice", r);
  }
  vkGetDeviceQueue(dev->device, impl->queue_family, 0, &dev->queue);
  dev->cmd_begin_rendering = reinterpret_cast<PFN_vkCmdBeginRenderingKHR>(
      vkGetDeviceProcAddr(dev->device, "vkCmdBeginRenderingKHR"));
  dev->cmd_end_rendering = reinterpret_cast<PFN_vkCmdEndRenderingKHR>(
      vkGetDeviceProcAddr(dev->device, "vkCmdEndRenderingKHR"));
  if (!dev->cmd_begin_rendering || !dev->cmd_end_rendering)
    return fail(ErrorKind::Unsupported, "the device does not expose vkCmdBeginRenderingKHR");

  VkSemaphoreTypeCreateInfo type_info{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type_info.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  type_info.initialValue = 0;
  VkSemaphoreCreateInfo sem_info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  sem_info.pNext = &type_info;
  r = vkCreateSemaphore(dev->device, &sem_info, nullptr, &dev->timeline);
  if (r != VK_SUCCESS) return vk_fail("vkCreateSemaphore", r);
  dev->set_name(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<uint64_t>(dev->device), desc.label);

  Device out;
  out.impl = std::make_shared<DeviceOwner>();
  out.impl->device = std::move(dev);
  return out;
}

const std::string& Device::label() const { return impl->device->label; }
Features Device::features() const { return impl->device->features; }
Limits Device::limits() const { return impl->device->limits; }
AdapterInfo Device::adapter_info() const { return impl->device->adapter->info; }

Queue Device::queue() const {
  Queue q;
  q.impl = impl;
  return q;
}

float Queue::get_timestamp_period() const { return impl->device->adapter->timestamp_period; }

}  // namespace quorble::render::gpu
