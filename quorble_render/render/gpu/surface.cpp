// Window surfaces: an SDL2 window's Vulkan surface and its swapchain.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>

#include "render/gpu/vk_internal.h"

namespace quorble::render::gpu {
namespace detail {

struct SurfaceImpl {
  std::shared_ptr<InstanceImpl> instance;
  SDL_Window* window = nullptr;
  VkSurfaceKHR surface = VK_NULL_HANDLE;

  std::mutex mutex;
  std::shared_ptr<DeviceImpl> device;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  SurfaceConfiguration config;
  std::vector<std::shared_ptr<TextureImpl>> images;
  std::vector<VkSemaphore> present_semaphores;  // one per image
  // Acquire semaphores are reused round-robin once the submission that
  // waited on them has completed.
  std::vector<VkSemaphore> acquire_semaphores;
  std::vector<SubmissionIndex> acquire_waited_by;
  size_t next_acquire = 0;
  std::optional<uint32_t> current;
  size_t current_acquire = 0;

  void destroy_swapchain();
  ~SurfaceImpl();
};

void SurfaceImpl::destroy_swapchain() {
  if (!device) return;
  {
    std::lock_guard submit_lock(device->submit_mutex);
    vkDeviceWaitIdle(device->device);
  }
  for (VkSemaphore s : present_semaphores) vkDestroySemaphore(device->device, s, nullptr);
  for (VkSemaphore s : acquire_semaphores) vkDestroySemaphore(device->device, s, nullptr);
  present_semaphores.clear();
  acquire_semaphores.clear();
  acquire_waited_by.clear();
  images.clear();
  current.reset();
}

SurfaceImpl::~SurfaceImpl() {
  destroy_swapchain();
  if (device && swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->device, swapchain, nullptr);
  if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

bool surface_supported(const AdapterImpl& adapter, const Surface& surface) {
  if (!surface.impl) return false;
  VkBool32 supported = VK_FALSE;
  if (vkGetPhysicalDeviceSurfaceSupportKHR(adapter.physical, adapter.queue_family, surface.impl->surface,
                                           &supported) != VK_SUCCESS)
    return false;
  return supported == VK_TRUE;
}

namespace {

VkPresentModeKHR to_vk(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

std::optional<PresentMode> present_mode_from_vk(VkPresentModeKHR mode) {
  switch (mode) {
    case VK_PRESENT_MODE_FIFO_KHR: return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return PresentMode::FifoRelaxed;
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR: return PresentMode::Mailbox;
    default: return std::nullopt;
  }
}

VkCompositeAlphaFlagBitsKHR to_vk(CompositeAlphaMode mode) {
  switch (mode) {
    case CompositeAlphaMode::Opaque: return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    case CompositeAlphaMode::PreMultiplied: return VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::PostMultiplied: return VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::Inherit: return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    case CompositeAlphaMode::Auto: break;
  }
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

Result<VkSemaphore> make_semaphore(VkDevice device) {
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore s = VK_NULL_HANDLE;
  VkResult r = vkCreateSemaphore(device, &info, nullptr, &s);
  if (r != VK_SUCCESS) return vk_fail("vkCreateSemaphore", r);
  return s;
}

}  // namespace
}  // namespace detail

using namespace detail;

Result<Surface> Instance::create_surface(SDL_Window* window) const {
  if (!window) return invalid("create_surface: the window is empty");
  if (!impl->surface_extensions)
    return fail(ErrorKind::Unsupported, "create_surface: the Vulkan loader offers no window-system surface");
  auto s = std::make_shared<SurfaceImpl>();
  s->instance = impl;
  s->window = window;
  if (SDL_Vulkan_CreateSurface(window, impl->instance, &s->surface) != SDL_TRUE) {
    s->surface = VK_NULL_HANDLE;
    return fail(ErrorKind::Unsupported, fmt::format("create_surface: {}", SDL_GetError()));
  }
  Surface out;
  out.impl = std::move(s);
  return out;
}

SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
  SurfaceCapabilities caps;
  VkPhysicalDevice physical = adapter.impl->physical;
  uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, impl->surface, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, impl->surface, &count, formats.data());
  for (const auto& f : formats) {
    const TextureFormat format = from_vk(f.format);
    if (f.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR || format == TextureFormat::Undefined) continue;
    if (std::find(caps.formats.begin(), caps.formats.end(), format) == caps.formats.end())
      caps.formats.push_back(format);
  }
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, impl->surface, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, impl->surface, &count, modes.data());
  for (VkPresentModeKHR m : modes)
    if (auto mode = present_mode_from_vk(m)) caps.present_modes.push_back(*mode);
  VkSurfaceCapabilitiesKHR vk{};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, impl->surface, &vk);
  const std::pair<VkCompositeAlphaFlagBitsKHR, CompositeAlphaMode> alphas[] = {
      {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, CompositeAlphaMode::Opaque},
      {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, CompositeAlphaMode::PreMultiplied},
      {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, CompositeAlphaMode::PostMultiplied},
      {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, CompositeAlphaMode::Inherit}};
  for (const auto& [bit, mode] : alphas)
    if (vk.supportedCompositeAlpha & bit) caps.alpha_modes.push_back(mode);
  caps.usages = TextureUsage::RenderAttachment;
  if (vk.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) caps.usages |= TextureUsage::CopySrc;
  if (vk.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) caps.usages |= TextureUsage::CopyDst;
  return caps;
}

Result<void> Surface::configure(const Device& device, const SurfaceConfiguration& config) const {
  auto& s = *impl;
  auto dev = device.impl->device;
  const char* what = "configure";
  Adapter adapter;
  adapter.impl = dev->adapter;
  const SurfaceCapabilities caps = get_capabilities(adapter);
  if (config.width == 0 || config.height == 0 || config.width > dev->limits.max_texture_dimension_2d ||
      config.height > dev->limits.max_texture_dimension_2d)
    return invalid("{}: size {}x{} must lie in 1..{}", what, config.width, config.height,
                   dev->limits.max_texture_dimension_2d);
  if (std::find(caps.formats.begin(), caps.formats.end(), config.format) == caps.formats.end())
    return invalid("{}: the surface does not offer {}", what, format_name(config.format));
  if (std::find(caps.present_modes.begin(), caps.present_modes.end(), config.present_mode) == caps.present_modes.end())
    return invalid("{}: the surface does not offer that present mode", what);
  if (config.usage & ~caps.usages || !(config.usage & TextureUsage::RenderAttachment))
    return invalid("{}: usage {:#x} is not supported by the surface", what, config.usage);
  CompositeAlphaMode alpha = config.alpha_mode;
  if (alpha == CompositeAlphaMode::Auto) {
    if (caps.alpha_modes.empty()) return invalid("{}: the surface reports no alpha mode", what);
    alpha = caps.alpha_modes.front();
  } else if (std::find(caps.alpha_modes.begin(), caps.alpha_modes.end(), alpha) == caps.alpha_modes.end()) {
    return invalid("{}: the surface does not offer that alpha mode", what);
  }

  VkSurfaceCapabilitiesKHR vk{};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev->adapter->physical, s.surface, &vk);
  std::lock_guard lock(s.mutex);
  if (s.device && s.device != dev) {
    s.destroy_swapchain();
    vkDestroySwapchainKHR(s.device->device, s.swapchain, nullptr);
    s.swapchain = VK_NULL_HANDLE;
  } else {
    s.destroy_swapchain();
  }
  s.device = dev;
  uint32_t image_count = std::max(vk.minImageCount, config.desired_maximum_frame_latency + 1);
  if (vk.maxImageCount > 0) image_count = std::min(image_count, vk.maxImageCount);
  // Window systems that fix the extent (X11) accept only their own size.
  VkExtent2D extent{std::clamp(config.width, vk.minImageExtent.width, vk.maxImageExtent.width),
                    std::clamp(config.height, vk.minImageExtent.height, vk.maxImageExtent.height)};

  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = s.surface;
  info.minImageCount = image_count;
  info.imageFormat = to_vk(config.format);
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = to_vk_image_usage(config.usage);
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = vk.currentTransform;
  info.compositeAlpha = to_vk(alpha);
  info.presentMode = to_vk(config.present_mode);
  info.clipped = VK_TRUE;
  info.oldSwapchain = s.swapchain;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  VkResult r = vkCreateSwapchainKHR(dev->device, &info, nullptr, &swapchain);
  if (s.swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(dev->device, s.swapchain, nullptr);
  s.swapchain = VK_NULL_HANDLE;
  if (r != VK_SUCCESS) return vk_fail("vkCreateSwapchainKHR", r);
  s.swapchain = swapchain;
  s.config = config;
  s.config.width = extent.width;
  s.config.height = extent.height;

  uint32_t count = 0;
  vkGetSwapchainImagesKHR(dev->device, swapchain, &count, nullptr);
  std::vector<VkImage> images(count);
  vkGetSwapchainImagesKHR(dev->device, swapchain, &count, images.data());
  for (VkImage image : images) {
    auto t = std::make_shared<TextureImpl>();
    t->device = dev;
    t->label = "Surface Texture";
    t->image = image;
    t->owns_image = false;
    t->size = {extent.width, extent.height, 1};
    t->format = config.format;
    t->usage = config.usage;
    s.images.push_back(std::move(t));
    auto sem = make_semaphore(dev->device);
    if (!sem) return tl::unexpected(sem.error());
    s.present_semaphores.push_back(*sem);
  }
  for (uint32_t i = 0; i <= count; ++i) {
    auto sem = make_semaphore(dev->device);
    if (!sem) return tl::unexpected(sem.error());
    s.acquire_semaphores.push_back(*sem);
    s.acquire_waited_by.push_back(0);
  }
  s.next_acquire = 0;
  return {};
}

Result<SurfaceTexture> Surface::get_current_texture() const {
  auto& s = *impl;
  std::lock_guard lock(s.mutex);
  if (!s.device || s.swapchain == VK_NULL_HANDLE)
    return invalid("get_current_texture: the surface is not configured");
  if (s.current) return invalid("get_current_texture: the previous texture was not presented");
  auto& dev = *s.device;
  const size_t slot = s.next_acquire;
  if (const SubmissionIndex waited = s.acquire_waited_by[slot]; waited > dev.completed()) {
    VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wait.semaphoreCount = 1;
    wait.pSemaphores = &dev.timeline;
    wait.pValues = &waited;
    vkWaitSemaphores(dev.device, &wait, UINT64_MAX);
  }
  uint32_t index = 0;
  VkResult r = vkAcquireNextImageKHR(dev.device, s.swapchain, 1'000'000'000ull, s.acquire_semaphores[slot],
                                     VK_NULL_HANDLE, &index);
  if (r == VK_TIMEOUT || r == VK_NOT_READY)
    return fail(ErrorKind::Timeout, "get_current_texture: no surface image became free within 1 s");
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) return vk_fail("vkAcquireNextImageKHR", r);
  s.next_acquire = (slot + 1) % s.acquire_semaphores.size();
  s.current = index;
  s.current_acquire = slot;
  {
    // The next submission waits for the image and moves it to the general layout.
    std::lock_guard dev_lock(dev.mutex);
    auto cb = dev.pending_locked();
    if (!cb) return tl::unexpected(cb.error());
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = 0;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = s.images[index]->image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(*cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
    dev.pending_waits.push_back(s.acquire_semaphores[slot]);
  }
  SurfaceTexture out;
  out.texture.impl = s.images[index];
  out.suboptimal = r == VK_SUBOPTIMAL_KHR;
  return out;
}

Result<void> Surface::present() const {
  auto& s = *impl;
  std::lock_guard lock(s.mutex);
  if (!s.current) return invalid("present: no surface texture was acquired");
  auto& dev = *s.device;
  const uint32_t index = *s.current;
  s.current.reset();
  auto commands = dev.begin_commands();
  if (!commands) return tl::unexpected(commands.error());
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = 0;
  barrier.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
  barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = s.images[index]->image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier((*commands)->cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0,
                       0, nullptr, 0, nullptr, 1, &barrier);
  VkResult r = vkEndCommandBuffer((*commands)->cb);
  if (r != VK_SUCCESS) return vk_fail("vkEndCommandBuffer", r);
  (*commands)->keepalive.push_back(s.images[index]);
  auto submitted = dev.submit({*commands}, s.present_semaphores[index]);
  if (!submitted) return tl::unexpected(submitted.error());
  s.acquire_waited_by[s.current_acquire] = *submitted;

  VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &s.present_semaphores[index];
  info.swapchainCount = 1;
  info.pSwapchains = &s.swapchain;
  info.pImageIndices = &index;
  {
    std::lock_guard submit_lock(dev.submit_mutex);
    r = vkQueuePresentKHR(dev.queue, &info);
  }
  if (r == VK_SUBOPTIMAL_KHR) return {};
  if (r != VK_SUCCESS) return vk_fail("vkQueuePresentKHR", r);
  return {};
}

}  // namespace quorble::render::gpu
