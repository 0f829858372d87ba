// Shader modules (GLSL 450 compiled by shaderc) and render pipelines.
#include <shaderc/shaderc.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "render/gpu/vk_internal.h"

namespace quorble::render::gpu {
namespace detail {

ShaderModuleImpl::~ShaderModuleImpl() {
  if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device->device, module, nullptr);
}

RenderPipelineImpl::~RenderPipelineImpl() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

ComputePipelineImpl::~ComputePipelineImpl() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

}  // namespace detail

using namespace detail;

namespace {

Result<std::vector<uint32_t>> compile_glsl(DeviceImpl& dev, const ShaderModuleDescriptor& desc,
                                           const std::string& name);

// Compiled SPIR-V per (stage, label, GLSL text), for the whole process:
// every renderer, headless export and test device builds the same built-in
// modules, and compiling is by far the largest cost of creating them.
struct SpirvCache {
  std::mutex mutex;
  std::map<std::tuple<int, std::string, std::string>, std::vector<uint32_t>, std::less<>> words;
};

SpirvCache& spirv_cache() {
  static SpirvCache cache;
  return cache;
}

}  // namespace

Result<ShaderModule> Device::create_shader_module(const ShaderModuleDescriptor& desc) const {
  auto& dev = *impl->device;
  const std::string name = desc.label.empty() ? std::string("shader") : desc.label;
  auto key = std::make_tuple(static_cast<int>(desc.stage), name, std::string(desc.glsl));
  std::vector<uint32_t> code;
  {
    auto& cache = spirv_cache();
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.words.find(key); it != cache.words.end()) code = it->second;
  }
  if (code.empty()) {
    auto compiled = compile_glsl(dev, desc, name);
    if (!compiled) return tl::make_unexpected(compiled.error());
    code = std::move(*compiled);
    auto& cache = spirv_cache();
    std::lock_guard lock(cache.mutex);
    cache.words.emplace(std::move(key), code);
  }
  auto m = std::make_shared<ShaderModuleImpl>();
  m->device = impl->device;
  m->label = desc.label;
  m->stage = desc.stage;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = code.size() * sizeof(uint32_t);
  info.pCode = code.data();
  VkResult r = vkCreateShaderModule(dev.device, &info, nullptr, &m->module);
  if (r != VK_SUCCESS) {
    m->module = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating shader module \"{}\"", name), r);
  }
  dev.set_name(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<uint64_t>(m->module), desc.label);
  ShaderModule out;
  out.impl = std::move(m);
  return out;
}

namespace {

Result<std::vector<uint32_t>> compile_glsl(DeviceImpl& dev, const ShaderModuleDescriptor& desc,
                                           const std::string& name) {
  shaderc_compiler_t compiler = nullptr;
  {
    std::lock_guard lock(dev.mutex);
    if (!dev.shader_compiler) dev.shader_compiler = shaderc_compiler_initialize();
    compiler = static_cast<shaderc_compiler_t>(dev.shader_compiler);
  }
  if (!compiler) return fail(ErrorKind::Internal, "the shader compiler could not start");
  // The label doubles as the file name, so that every diagnostic reads
  // "<label>:<line>: error: ...".
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_2);
  shaderc_compile_options_set_warnings_as_errors(options);
  const shaderc_shader_kind kind = desc.stage == ShaderStageKind::Vertex     ? shaderc_vertex_shader
                                   : desc.stage == ShaderStageKind::Fragment ? shaderc_fragment_shader
                                                                             : shaderc_compute_shader;
  shaderc_compilation_result_t result = shaderc_compile_into_spv(
      compiler, desc.glsl.data(), desc.glsl.size(), kind, name.c_str(), "main", options);
  shaderc_compile_options_release(options);
  if (!result) return fail(ErrorKind::Internal, "the shader compiler returned no result");
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    std::string message = shaderc_result_get_error_message(result);
    shaderc_result_release(result);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return fail(ErrorKind::ShaderCompilation,
                fmt::format("shader module \"{}\" failed to compile: {}", name, message));
  }
  const size_t length = shaderc_result_get_length(result);
  std::vector<uint32_t> code(length / sizeof(uint32_t));
  std::memcpy(code.data(), shaderc_result_get_bytes(result), code.size() * sizeof(uint32_t));
  shaderc_result_release(result);
  return code;
}

}  // namespace

const std::string& ShaderModule::label() const { return impl->label; }
ShaderStageKind ShaderModule::stage() const { return impl->stage; }

Result<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDescriptor& desc) const {
  auto& dev = *impl->device;
  const auto& l = dev.limits;
  const std::string_view label = desc.label;
  if (!desc.layout) return invalid("create_render_pipeline \"{}\": the layout is empty", label);
  if (!desc.vertex.module || desc.vertex.module.stage() != ShaderStageKind::Vertex)
    return invalid("create_render_pipeline \"{}\": the vertex state needs a vertex shader module", label);
  if (desc.fragment && (!desc.fragment->module || desc.fragment->module.stage() != ShaderStageKind::Fragment))
    return invalid("create_render_pipeline \"{}\": the fragment state needs a fragment shader module", label);

  // Vertex input.
  if (desc.vertex.buffers.size() > l.max_vertex_buffers)
    return invalid("create_render_pipeline \"{}\": {} vertex buffers exceed the device's {}", label,
                   desc.vertex.buffers.size(), l.max_vertex_buffers);
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  std::set<uint32_t> locations;
  for (uint32_t slot = 0; slot < desc.vertex.buffers.size(); ++slot) {
    const auto& b = desc.vertex.buffers[slot];
    if (b.array_stride > l.max_vertex_buffer_array_stride || b.array_stride % 4 != 0)
      return invalid("create_render_pipeline \"{}\": stride {} of vertex buffer {} must be a multiple "
                     "of 4 up to {}", label, b.array_stride, slot, l.max_vertex_buffer_array_stride);
    if (b.attributes.empty()) continue;
    bindings.push_back({slot, static_cast<uint32_t>(b.array_stride),
                        b.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : b.attributes) {
      const uint32_t size = vertex_format_size(a.format);
      if (a.shader_location >= l.max_vertex_attributes || !locations.insert(a.shader_location).second)
        return invalid("create_render_pipeline \"{}\": vertex location {} is repeated or above {}", label,
                       a.shader_location, l.max_vertex_attributes - 1);
      if (a.offset % 4 != 0 || (b.array_stride > 0 && a.offset + size > b.array_stride) ||
          a.offset + size > l.max_vertex_buffer_array_stride)
        return invalid("create_render_pipeline \"{}\": attribute at location {} (offset {}, {} bytes) "
                       "does not fit stride {}", label, a.shader_location, a.offset, size, b.array_stride);
      attributes.push_back({a.shader_location, slot, to_vk(a.format), static_cast<uint32_t>(a.offset)});
    }
  }
  if (attributes.size() > l.max_vertex_attributes)
    return invalid("create_render_pipeline \"{}\": {} vertex attributes exceed the device's {}", label,
                   attributes.size(), l.max_vertex_attributes);

  // Primitive and multisample state.
  const auto& p = desc.primitive;
  const bool strip = p.topology == PrimitiveTopology::LineStrip || p.topology == PrimitiveTopology::TriangleStrip;
  if (p.strip_index_format && !strip)
    return invalid("create_render_pipeline \"{}\": a strip index format needs a strip topology", label);
  const uint32_t samples = desc.multisample.count;
  if (samples != 1 && samples != 4)
    return invalid("create_render_pipeline \"{}\": sample count {} is not 1 or 4", label, samples);
  if (desc.multisample.alpha_to_coverage_enabled && samples == 1)
    return invalid("create_render_pipeline \"{}\": alpha to coverage needs multisampling", label);

  // Colour targets.
  std::vector<VkFormat> formats;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<TextureFormat> targets;
  if (desc.fragment) {
    if (desc.fragment->targets.size() > l.max_color_attachments)
      return invalid("create_render_pipeline \"{}\": {} colour targets exceed the device's {}", label,
                     desc.fragment->targets.size(), l.max_color_attachments);
    for (const auto& t : desc.fragment->targets) {
      if (t.format == TextureFormat::Undefined || is_compressed(t.format))
        return invalid("create_render_pipeline \"{}\": {} is not a colour target format", label,
                       format_name(t.format));
      VkFormatProperties fp{};
      vkGetPhysicalDeviceFormatProperties(dev.adapter->physical, to_vk(t.format), &fp);
      if (!(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
        return fail(ErrorKind::Unsupported, fmt::format("create_render_pipeline \"{}\": the device cannot "
                                                        "render to {}", label, format_name(t.format)));
      if (t.blend && !(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT))
        return invalid("create_render_pipeline \"{}\": {} cannot be blended", label, format_name(t.format));
      VkImageFormatProperties props{};
      if (vkGetPhysicalDeviceImageFormatProperties(dev.adapter->physical, to_vk(t.format), VK_IMAGE_TYPE_2D,
                                                   VK_IMAGE_TILING_OPTIMAL, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                                   0, &props) != VK_SUCCESS ||
          !(props.sampleCounts & samples))
        return fail(ErrorKind::Unsupported,
                    fmt::format("create_render_pipeline \"{}\": {} samples of {} are not supported", label,
                                samples, format_name(t.format)));
      formats.push_back(to_vk(t.format));
      targets.push_back(t.format);
      VkPipelineColorBlendAttachmentState b{};
      b.colorWriteMask = t.write_mask & ColorWrite::All;
      if (t.blend) {
        b.blendEnable = VK_TRUE;
        b.srcColorBlendFactor = to_vk(t.blend->color.src_factor);
        b.dstColorBlendFactor = to_vk(t.blend->color.dst_factor);
        b.colorBlendOp = to_vk(t.blend->color.operation);
        b.srcAlphaBlendFactor = to_vk(t.blend->alpha.src_factor);
        b.dstAlphaBlendFactor = to_vk(t.blend->alpha.dst_factor);
        b.alphaBlendOp = to_vk(t.blend->alpha.operation);
      }
      blends.push_back(b);
    }
  }

  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = desc.vertex.module.impl->module;
  stages[0].pName = "main";
  if (desc.fragment) {
    stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = desc.fragment->module.impl->module;
    stages[1].pName = "main";
  }
  VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
  vertex.pVertexBindingDescriptions = bindings.data();
  vertex.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
  vertex.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = to_vk(p.topology);
  assembly.primitiveRestartEnable = p.strip_index_format ? VK_TRUE : VK_FALSE;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = p.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                    : p.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                     : VK_CULL_MODE_BACK_BIT;
  // The render pass flips the viewport to make clip space y-up; that flip
  // also keeps WebGPU's counter-clockwise winding counter-clockwise here.
  raster.frontFace = p.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;
  const VkSampleMask mask = desc.multisample.mask;
  VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(samples);
  multisample.pSampleMask = &mask;
  multisample.alphaToCoverageEnable = desc.multisample.alpha_to_coverage_enabled ? VK_TRUE : VK_FALSE;
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<uint32_t>(blends.size());
  blend.pAttachments = blends.data();
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = static_cast<uint32_t>(std::size(dynamic_states));
  dynamic.pDynamicStates = dynamic_states;
  VkPipelineRenderingCreateInfoKHR rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO_KHR};
  rendering.colorAttachmentCount = static_cast<uint32_t>(formats.size());
  rendering.pColorAttachmentFormats = formats.data();

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = desc.fragment ? 2 : 1;
  info.pStages = stages;
  info.pVertexInputState = &vertex;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = desc.layout.impl->layout;

  auto pipe = std::make_shared<RenderPipelineImpl>();
  pipe->device = impl->device;
  pipe->layout = desc.layout.impl;
  pipe->label = desc.label;
  pipe->buffers = desc.vertex.buffers;
  pipe->targets = std::move(targets);
  pipe->sample_count = samples;
  pipe->strip_index_format = p.strip_index_format;
  VkResult r = vkCreateGraphicsPipelines(dev.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipe->pipeline);
  if (r != VK_SUCCESS) {
    pipe->pipeline = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating render pipeline \"{}\"", label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<uint64_t>(pipe->pipeline), desc.label);
  RenderPipeline out;
  out.impl = std::move(pipe);
  return out;
}

const std::string& RenderPipeline::label() const { return impl->label; }

Result<ComputePipeline> Device::create_compute_pipeline(const ComputePipelineDescriptor& desc) const {
  auto& dev = *impl->device;
  const std::string_view label = desc.label;
  if (!desc.layout) return invalid("create_compute_pipeline \"{}\": the layout is empty", label);
  if (!desc.module || desc.module.stage() != ShaderStageKind::Compute)
    return invalid("create_compute_pipeline \"{}\": the module is not a compute stage", label);
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = desc.module.impl->module;
  info.stage.pName = "main";
  info.layout = desc.layout.impl->layout;
  auto pipe = std::make_shared<ComputePipelineImpl>();
  pipe->device = impl->device;
  pipe->layout = desc.layout.impl;
  pipe->label = desc.label;
  VkResult r = vkCreateComputePipelines(dev.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipe->pipeline);
  if (r != VK_SUCCESS) {
    pipe->pipeline = VK_NULL_HANDLE;
    return vk_fail(fmt::format("creating compute pipeline \"{}\"", label), r);
  }
  dev.set_name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<uint64_t>(pipe->pipeline), desc.label);
  ComputePipeline out;
  out.impl = std::move(pipe);
  return out;
}

const std::string& ComputePipeline::label() const { return impl->label; }

}  // namespace quorble::render::gpu
