// The GPU layer: the WebGPU object model over Vulkan 1.2.
//
// Every renderer and effect file includes this header, so it names no Vulkan
// type: objects are small shared handles over opaque implementation records.
// Copies of a handle share one object; the object ends when the last copy and
// the last submission that used it have both gone, so callers never wait on
// fences before dropping anything.
//
// WebGPU's guarantees hold here:
// - a resource stays alive until the GPU work that uses it has completed;
// - queue writes land before the commands of the next submission;
// - new buffers and textures read as zero;
// - clip space is y-up and texture coordinates start at the top left (render
//   passes use a negative viewport height);
// - misuse of usages and sizes is reported as an error value before anything
//   reaches the driver.
//
// The surface is grouped: errors and plain descriptions; instance, adapter
// and device; resources; pipelines; commands; queue and polling; surface.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

struct SDL_Window;

namespace quorble::render::gpu {

// ---------------------------------------------------------------------------
// Errors

enum class ErrorKind {
  Validation,         // a descriptor, usage, size or state the device cannot accept
  Unsupported,        // a feature, format or sample count the device lacks
  ShaderCompilation,  // GLSL that shaderc rejected; the message names module and line
  OutOfMemory,
  DeviceLost,
  Timeout,
  SurfaceOutdated,  // the window changed size: configure the surface again
  SurfaceLost,
  Internal,  // the driver failed a call that should not fail
};

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;
};

template <class T>
using Result = tl::expected<T, Error>;

std::string_view error_kind_name(ErrorKind kind);

// ---------------------------------------------------------------------------
// Plain descriptions

enum class TextureFormat : uint8_t {
  Undefined,
  R8Unorm,
  Rg8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  Rgba32Float,
  Bc1RgbaUnorm,
  Bc1RgbaUnormSrgb,
};

std::string_view format_name(TextureFormat format);
bool is_srgb(TextureFormat format);
TextureFormat remove_srgb_suffix(TextureFormat format);
bool is_compressed(TextureFormat format);

// A texel block: 1 x 1 for plain formats, 4 x 4 (8 bytes) for BC1.
struct BlockInfo {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t bytes = 4;
};
BlockInfo block_info(TextureFormat format);

struct BufferUsage {
  static constexpr uint32_t MapRead = 1u << 0;
  static constexpr uint32_t MapWrite = 1u << 1;
  static constexpr uint32_t CopySrc = 1u << 2;
  static constexpr uint32_t CopyDst = 1u << 3;
  static constexpr uint32_t Index = 1u << 4;
  static constexpr uint32_t Vertex = 1u << 5;
  static constexpr uint32_t Uniform = 1u << 6;
  static constexpr uint32_t Storage = 1u << 7;
  static constexpr uint32_t Indirect = 1u << 8;
  static constexpr uint32_t QueryResolve = 1u << 9;
};
using BufferUsageFlags = uint32_t;

struct TextureUsage {
  static constexpr uint32_t CopySrc = 1u << 0;
  static constexpr uint32_t CopyDst = 1u << 1;
  static constexpr uint32_t TextureBinding = 1u << 2;
  static constexpr uint32_t StorageBinding = 1u << 3;
  static constexpr uint32_t RenderAttachment = 1u << 4;
};
using TextureUsageFlags = uint32_t;

struct ShaderStage {
  static constexpr uint32_t Vertex = 1u << 0;
  static constexpr uint32_t Fragment = 1u << 1;
  static constexpr uint32_t Compute = 1u << 2;
};
using ShaderStageFlags = uint32_t;

struct Extent3d {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
};

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

// ---------------------------------------------------------------------------
// Instance, adapter and device

enum class PowerPreference { None, LowPower, HighPerformance };
enum class DeviceType { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
std::string_view device_type_name(DeviceType type);

enum class Feature : uint32_t {
  TimestampQuery = 1u << 0,
  TimestampQueryInsideEncoders = 1u << 1,
  TextureCompressionBc = 1u << 2,
};

struct Features {
  uint32_t bits = 0;
  bool contains(Feature f) const { return (bits & static_cast<uint32_t>(f)) != 0; }
  Features& insert(Feature f) {
    bits |= static_cast<uint32_t>(f);
    return *this;
  }
};

// WebGPU's limits. `Limits{}` holds WebGPU's defaults; a device reports the
// values it was granted.
struct Limits {
  uint32_t max_texture_dimension_1d = 8192;
  uint32_t max_texture_dimension_2d = 8192;
  uint32_t max_texture_dimension_3d = 2048;
  uint32_t max_texture_array_layers = 256;
  uint32_t max_bind_groups = 4;
  uint32_t max_bindings_per_bind_group = 1000;
  uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  uint32_t max_sampled_textures_per_shader_stage = 16;
  uint32_t max_samplers_per_shader_stage = 16;
  uint32_t max_storage_buffers_per_shader_stage = 8;
  uint32_t max_storage_textures_per_shader_stage = 4;
  uint32_t max_uniform_buffers_per_shader_stage = 12;
  uint64_t max_uniform_buffer_binding_size = 65536;
  uint64_t max_storage_buffer_binding_size = 134217728;
  uint32_t min_uniform_buffer_offset_alignment = 256;
  uint32_t min_storage_buffer_offset_alignment = 256;
  uint32_t max_vertex_buffers = 8;
  uint64_t max_buffer_size = 268435456;
  uint32_t max_vertex_attributes = 16;
  uint32_t max_vertex_buffer_array_stride = 2048;
  uint32_t max_inter_stage_shader_variables = 16;
  uint32_t max_color_attachments = 8;
  uint32_t max_color_attachment_bytes_per_sample = 32;
  uint32_t max_compute_workgroup_storage_size = 16384;
  uint32_t max_compute_invocations_per_workgroup = 256;
  uint32_t max_compute_workgroup_size_x = 256;
  uint32_t max_compute_workgroup_size_y = 256;
  uint32_t max_compute_workgroup_size_z = 64;
  uint32_t max_compute_workgroups_per_dimension = 65535;
};

struct AdapterInfo {
  std::string name;
  uint32_t vendor = 0;
  uint32_t device = 0;
  DeviceType device_type = DeviceType::Other;
  std::string driver;
  std::string driver_info;
  std::string backend = "Vulkan";
};
std::string debug_string(const AdapterInfo& info);

namespace detail {
struct InstanceImpl;
struct AdapterImpl;
struct DeviceImpl;
struct DeviceOwner;
struct BufferImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
struct ShaderModuleImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
struct RenderPipelineImpl;
struct ComputePipelineImpl;
struct QuerySetImpl;
struct CommandBufferImpl;
struct EncoderImpl;
struct SurfaceImpl;
}  // namespace detail

class Adapter;
class Device;
class Queue;
class Surface;

struct InstanceDescriptor {
  // Loads VK_LAYER_KHRONOS_validation and records each message it reports;
  // creation fails when the layer is not installed.
  bool validation = false;
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
  bool force_fallback_adapter = false;  // only a CPU implementation (lavapipe)
  const Surface* compatible_surface = nullptr;
};

class Instance {
 public:
  static Result<Instance> create(const InstanceDescriptor& desc = {});

  Result<Adapter> request_adapter(const RequestAdapterOptions& options = {}) const;
  std::vector<AdapterInfo> enumerate_adapters() const;
  // The window must have been created with SDL_WINDOW_VULKAN.
  Result<Surface> create_surface(SDL_Window* window) const;

  // Messages of the validation layer (warnings and errors) since creation or
  // the last take.
  std::vector<std::string> take_validation_messages() const;
  size_t validation_message_count() const;

  std::shared_ptr<detail::InstanceImpl> impl;
};

struct DeviceDescriptor {
  std::string label;
  Features required_features;
  // Maximum limits above the adapter's are lowered to the adapter's and each
  // lowering is logged as a warning (lavapipe offers 15 uniform buffers per
  // stage, for instance); alignments below the adapter's are raised. The
  // device's `limits()` tells what was granted.
  Limits required_limits;
};

class Adapter {
 public:
  AdapterInfo info() const;
  Features features() const;
  Limits limits() const;
  // Sample counts a render attachment of this format may use (1 and 4 at most).
  std::vector<uint32_t> supported_sample_counts(TextureFormat format) const;
  Result<Device> request_device(const DeviceDescriptor& desc = {}) const;

  std::shared_ptr<detail::AdapterImpl> impl;
};

// ---------------------------------------------------------------------------
// Resources

enum class MapMode { Read, Write };
enum class MapState { Unmapped, Pending, Mapped };

struct BufferDescriptor {
  std::string label;
  uint64_t size = 0;
  BufferUsageFlags usage = 0;
  bool mapped_at_creation = false;  // size must be a multiple of 4
};

struct BufferInitDescriptor {
  std::string label;
  std::span<const std::byte> contents;
  BufferUsageFlags usage = 0;
};

using MapCallback = std::function<void(Result<void>)>;

class Buffer {
 public:
  const std::string& label() const;
  uint64_t size() const;
  BufferUsageFlags usage() const;
  MapState map_state() const;

  // Asks for a mapping once the GPU has finished the work submitted so far;
  // the callback runs inside `Device::poll`. Offset and size are multiples of
  // 8 and 4; size 0 means "to the end". Refused at once (and no callback
  // runs) for a buffer without the matching map usage or already mapped.
  Result<void> map_async(MapMode mode, uint64_t offset, uint64_t size, MapCallback callback) const;
  Result<std::span<const std::byte>> mapped_range(uint64_t offset = 0, uint64_t size = 0) const;
  Result<std::span<std::byte>> mapped_range_mut(uint64_t offset = 0, uint64_t size = 0) const;
  void unmap() const;

  // Holders of this buffer: the caller's copies plus the layer's own uses
  // (bind groups, recorded or in-flight commands).
  long use_count() const { return impl.use_count(); }
  explicit operator bool() const { return impl != nullptr; }
  bool operator==(const Buffer& other) const { return impl == other.impl; }

  std::shared_ptr<detail::BufferImpl> impl;
};

enum class TextureDimension { D2 };

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsageFlags usage = 0;
  // Other formats views may take (sRGB and non-sRGB of the same layout).
  std::vector<TextureFormat> view_formats;
};

class TextureView;

struct TextureViewDescriptor {
  std::string label;
  TextureFormat format = TextureFormat::Undefined;  // Undefined: the texture's
  uint32_t base_mip_level = 0;
  uint32_t mip_level_count = 0;  // 0: the rest
  uint32_t base_array_layer = 0;
  uint32_t array_layer_count = 0;  // 0: the rest
};

class Texture {
 public:
  const std::string& label() const;
  Extent3d size() const;
  uint32_t width() const { return size().width; }
  uint32_t height() const { return size().height; }
  uint32_t mip_level_count() const;
  uint32_t sample_count() const;
  TextureFormat format() const;
  TextureUsageFlags usage() const;

  Result<TextureView> create_view(const TextureViewDescriptor& desc = {}) const;

  long use_count() const { return impl.use_count(); }
  explicit operator bool() const { return impl != nullptr; }
  bool operator==(const Texture& other) const { return impl == other.impl; }

  std::shared_ptr<detail::TextureImpl> impl;
};

class TextureView {
 public:
  const std::string& label() const;
  Texture texture() const;
  TextureFormat format() const;
  Extent3d size() const;  // of the view's first mip level
  uint32_t sample_count() const;

  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::TextureViewImpl> impl;
};

enum class AddressMode { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode { Nearest, Linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  uint16_t anisotropy_clamp = 1;
};

class Sampler {
 public:
  const std::string& label() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::SamplerImpl> impl;
};

// ---- Bind groups

enum class BufferBindingType { Uniform, Storage, ReadOnlyStorage };
enum class TextureSampleType { Float, UnfilterableFloat, Uint, Sint };
enum class SamplerBindingType { Filtering, NonFiltering };

struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::Uniform;
  bool has_dynamic_offset = false;
  uint64_t min_binding_size = 0;
};
struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::Float;
  bool multisampled = false;
};
struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::Filtering;
};
// A single-sampled 2-D view of exactly this format, one mip level, that
// shaders read or write with image loads and stores (the shader declares
// the access and the same format). Formats: Rgba8Unorm, Rgba16Float and
// Rgba32Float, where the device can store them.
struct StorageTextureBindingLayout {
  TextureFormat format = TextureFormat::Rgba8Unorm;
};

struct BindGroupLayoutEntry {
  uint32_t binding = 0;
  ShaderStageFlags visibility = ShaderStage::Fragment;
  // Exactly one of the four is set.
  std::optional<BufferBindingLayout> buffer;
  std::optional<TextureBindingLayout> texture;
  std::optional<SamplerBindingLayout> sampler;
  std::optional<StorageTextureBindingLayout> storage_texture;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
 public:
  const std::string& label() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::BindGroupLayoutImpl> impl;
};

struct BufferBinding {
  Buffer buffer;
  uint64_t offset = 0;
  uint64_t size = 0;  // 0: to the end of the buffer
};

struct BindGroupEntry {
  uint32_t binding = 0;
  // Exactly one of the three is set; texture and storage texture bindings
  // both take a view.
  std::optional<BufferBinding> buffer;
  std::optional<TextureView> texture_view;
  std::optional<Sampler> sampler;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

// Descriptor sets come from pools that are reset and reused as soon as every
// set in them is gone (dropped by the caller and by completed submissions), so
// creating hundreds of bind groups per frame costs no driver allocation.
class BindGroup {
 public:
  const std::string& label() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::BindGroupImpl> impl;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

class PipelineLayout {
 public:
  const std::string& label() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::PipelineLayoutImpl> impl;
};

// ---------------------------------------------------------------------------
// Pipelines

enum class ShaderStageKind { Vertex, Fragment, Compute };

// GLSL 450 text compiled to SPIR-V with shaderc. One module is one stage
// whose entry point is `main`. Clip space is y-up, as in WebGPU.
struct ShaderModuleDescriptor {
  std::string label;
  ShaderStageKind stage = ShaderStageKind::Vertex;
  std::string_view glsl;
};

class ShaderModule {
 public:
  const std::string& label() const;
  ShaderStageKind stage() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::ShaderModuleImpl> impl;
};

enum class VertexFormat {
  Uint8x4,
  Unorm8x4,
  Float16x2,
  Float16x4,
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Uint32x2,
  Uint32x3,
  Uint32x4,
  Sint32,
  Sint32x2,
  Sint32x3,
  Sint32x4,
};
uint32_t vertex_format_size(VertexFormat format);

enum class VertexStepMode { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  uint64_t offset = 0;
  uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};

enum class PrimitiveTopology { PointList, LineList, LineStrip, TriangleList, TriangleStrip };
enum class IndexFormat { Uint16, Uint32 };
enum class FrontFace { Ccw, Cw };
enum class CullMode { None, Front, Back };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  std::optional<IndexFormat> strip_index_format;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
};

struct MultisampleState {
  uint32_t count = 1;
  uint32_t mask = 0xFFFFFFFFu;
  bool alpha_to_coverage_enabled = false;
};

enum class BlendFactor {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  SrcAlphaSaturated,
  Constant,
  OneMinusConstant,
};
enum class BlendOperation { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;

  static BlendState replace() { return {}; }
  // Source-over for premultiplied colour.
  static BlendState premultiplied_alpha_blending() {
    BlendComponent c{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add};
    return {c, c};
  }
  static BlendState additive() {
    BlendComponent c{BlendFactor::One, BlendFactor::One, BlendOperation::Add};
    return {c, c};
  }
};

struct ColorWrite {
  static constexpr uint32_t Red = 1;
  static constexpr uint32_t Green = 2;
  static constexpr uint32_t Blue = 4;
  static constexpr uint32_t Alpha = 8;
  static constexpr uint32_t All = 15;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  uint32_t write_mask = ColorWrite::All;
};

struct VertexState {
  ShaderModule module;
  std::vector<VertexBufferLayout> buffers;
};

struct FragmentState {
  ShaderModule module;
  std::vector<ColorTargetState> targets;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  MultisampleState multisample;
  std::optional<FragmentState> fragment;
};

class RenderPipeline {
 public:
  const std::string& label() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::RenderPipelineImpl> impl;
};

// A compute stage module (entry point `main`) on a pipeline layout.
struct ComputePipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
};

class ComputePipeline {
 public:
  const std::string& label() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::ComputePipelineImpl> impl;
};

// ---------------------------------------------------------------------------
// Commands

enum class QueryType { Timestamp };

struct QuerySetDescriptor {
  std::string label;
  QueryType type = QueryType::Timestamp;
  uint32_t count = 0;
};

class QuerySet {
 public:
  const std::string& label() const;
  uint32_t count() const;
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::QuerySetImpl> impl;
};

enum class LoadOp { Clear, Load };
enum class StoreOp { Store, Discard };

struct RenderPassColorAttachment {
  TextureView view;
  std::optional<TextureView> resolve_target;
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value;
};

struct RenderPassDescriptor {
  std::string label;
  std::vector<RenderPassColorAttachment> color_attachments;
};

struct TexelCopyBufferLayout {
  uint64_t offset = 0;
  std::optional<uint32_t> bytes_per_row;   // needed when more than one block row
  std::optional<uint32_t> rows_per_image;  // needed when more than one layer
};

struct TexelCopyBufferInfo {
  Buffer buffer;
  TexelCopyBufferLayout layout;
};

struct TexelCopyTextureInfo {
  Texture texture;
  uint32_t mip_level = 0;
  Origin3d origin;
};

class CommandBuffer {
 public:
  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::CommandBufferImpl> impl;
};

// Draw calls inside one render pass. Each call checks its arguments and
// returns an error value; the first error also fails the encoder's `finish`,
// so a pass with a refused call can never be submitted.
class RenderPass {
 public:
  RenderPass() = default;
  RenderPass(RenderPass&& other) noexcept;
  RenderPass& operator=(RenderPass&& other) noexcept;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;
  ~RenderPass();  // ends the pass if `end` was not called

  Result<void> set_pipeline(const RenderPipeline& pipeline);
  Result<void> set_bind_group(uint32_t index, const BindGroup& group,
                              std::span<const uint32_t> dynamic_offsets = {});
  Result<void> set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset = 0,
                                 uint64_t size = 0);
  Result<void> set_index_buffer(const Buffer& buffer, IndexFormat format, uint64_t offset = 0,
                                uint64_t size = 0);
  // Rectangles in framebuffer pixels with the origin at the top left.
  Result<void> set_viewport(float x, float y, float width, float height, float min_depth = 0.0f,
                            float max_depth = 1.0f);
  Result<void> set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  Result<void> set_blend_constant(const Color& color);
  Result<void> draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
                    uint32_t first_instance = 0);
  Result<void> draw_indexed(uint32_t index_count, uint32_t instance_count = 1,
                            uint32_t first_index = 0, int32_t base_vertex = 0,
                            uint32_t first_instance = 0);
  void end();

 private:
  friend class CommandEncoder;
  std::shared_ptr<detail::EncoderImpl> encoder_;
};

// Dispatches of compute work; storage writes are visible to every later
// pass and copy of the encoder.
class ComputePass {
 public:
  ComputePass() = default;
  ComputePass(ComputePass&& other) noexcept;
  ComputePass& operator=(ComputePass&& other) noexcept;
  ComputePass(const ComputePass&) = delete;
  ComputePass& operator=(const ComputePass&) = delete;
  ~ComputePass();  // ends the pass if `end` was not called

  Result<void> set_pipeline(const ComputePipeline& pipeline);
  // After the pipeline, whose layout the group must match.
  Result<void> set_bind_group(uint32_t index, const BindGroup& group);
  Result<void> dispatch_workgroups(uint32_t x, uint32_t y = 1, uint32_t z = 1);
  void end();

 private:
  friend class CommandEncoder;
  std::shared_ptr<detail::EncoderImpl> encoder_;
  std::shared_ptr<detail::ComputePipelineImpl> pipeline_;
};

class CommandEncoder {
 public:
  // Only one pass may be open at a time; encoder commands fail while it is.
  Result<RenderPass> begin_render_pass(const RenderPassDescriptor& desc);
  Result<ComputePass> begin_compute_pass(std::string_view label);
  Result<void> copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset,
                                     const Buffer& destination, uint64_t destination_offset,
                                     uint64_t size);
  // Buffer sides of copies need bytes per row in multiples of 256.
  Result<void> copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                                      const TexelCopyTextureInfo& destination,
                                      const Extent3d& size);
  Result<void> copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                      const TexelCopyBufferInfo& destination,
                                      const Extent3d& size);
  Result<void> copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                       const TexelCopyTextureInfo& destination,
                                       const Extent3d& size);
  Result<void> clear_buffer(const Buffer& buffer, uint64_t offset = 0, uint64_t size = 0);
  // Needs Feature::TimestampQueryInsideEncoders.
  Result<void> write_timestamp(const QuerySet& query_set, uint32_t query_index);
  // Writes 8 bytes per query; the offset is a multiple of 256. Queries never
  // written resolve to 0.
  Result<void> resolve_query_set(const QuerySet& query_set, uint32_t first_query,
                                 uint32_t query_count, const Buffer& destination,
                                 uint64_t destination_offset);
  // Fails with the first error any command of this encoder reported.
  Result<CommandBuffer> finish();

  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::EncoderImpl> impl;
};

// ---------------------------------------------------------------------------
// Queue, submission and polling

using SubmissionIndex = uint64_t;

class Queue {
 public:
  // The bytes land before the commands of the next submission. Offset and
  // size are multiples of 4.
  Result<void> write_buffer(const Buffer& buffer, uint64_t offset,
                            std::span<const std::byte> data) const;
  Result<void> write_texture(const TexelCopyTextureInfo& destination,
                             std::span<const std::byte> data, const TexelCopyBufferLayout& layout,
                             const Extent3d& size) const;
  Result<SubmissionIndex> submit(std::span<const CommandBuffer> command_buffers) const;
  Result<SubmissionIndex> submit(const CommandBuffer& command_buffer) const;
  // Runs `callback` inside a later `Device::poll` once everything submitted so
  // far has completed.
  void on_submitted_work_done(std::function<void()> callback) const;
  // Nanoseconds per timestamp tick.
  float get_timestamp_period() const;

  std::shared_ptr<detail::DeviceOwner> impl;
};

enum class PollMode { Poll, Wait };

// Counts of the layer's recycled objects, for statistics and leak checks.
struct DeviceStats {
  size_t descriptor_pools = 0;  // allocated, in use or free
  size_t command_pools_free = 0;
  size_t staging_chunks_free = 0;
  size_t submissions_in_flight = 0;
};

struct PollResult {
  bool queue_empty = false;  // every submission has completed
};

class Device {
 public:
  const std::string& label() const;
  Features features() const;
  Limits limits() const;
  AdapterInfo adapter_info() const;
  Queue queue() const;

  Result<Buffer> create_buffer(const BufferDescriptor& desc) const;
  Result<Buffer> create_buffer_init(const BufferInitDescriptor& desc) const;
  Result<Texture> create_texture(const TextureDescriptor& desc) const;
  Result<Sampler> create_sampler(const SamplerDescriptor& desc = {}) const;
  Result<BindGroupLayout> create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const;
  Result<BindGroup> create_bind_group(const BindGroupDescriptor& desc) const;
  Result<PipelineLayout> create_pipeline_layout(const PipelineLayoutDescriptor& desc) const;
  Result<ShaderModule> create_shader_module(const ShaderModuleDescriptor& desc) const;
  Result<RenderPipeline> create_render_pipeline(const RenderPipelineDescriptor& desc) const;
  Result<ComputePipeline> create_compute_pipeline(const ComputePipelineDescriptor& desc) const;
  Result<QuerySet> create_query_set(const QuerySetDescriptor& desc) const;
  Result<CommandEncoder> create_command_encoder(std::string_view label = {}) const;

  // Retires finished submissions and runs due callbacks (buffer mappings,
  // work-done notices) on the calling thread. `Wait` first waits for every
  // submission so far, at most `timeout` (a Timeout error when it runs out).
  Result<PollResult> poll(PollMode mode = PollMode::Poll,
                          std::optional<std::chrono::nanoseconds> timeout = std::nullopt) const;
  DeviceStats stats() const;

  std::shared_ptr<detail::DeviceOwner> impl;
};

// ---------------------------------------------------------------------------
// Surface (an SDL2 window)

enum class PresentMode { Fifo, FifoRelaxed, Immediate, Mailbox };
enum class CompositeAlphaMode { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  TextureUsageFlags usages = 0;
};

struct SurfaceConfiguration {
  TextureUsageFlags usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Bgra8Unorm;
  uint32_t width = 0;
  uint32_t height = 0;
  PresentMode present_mode = PresentMode::Fifo;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
  uint32_t desired_maximum_frame_latency = 2;
};

struct SurfaceTexture {
  Texture texture;
  bool suboptimal = false;
};

class Surface {
 public:
  SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
  // Also the way to resize: configure again with the new size.
  Result<void> configure(const Device& device, const SurfaceConfiguration& config) const;
  // SurfaceOutdated after a resize the surface was not configured for.
  Result<SurfaceTexture> get_current_texture() const;
  // Presents the texture of the last `get_current_texture`; work submitted
  // before drawing into it is complete by the time it shows.
  Result<void> present() const;

  explicit operator bool() const { return impl != nullptr; }
  std::shared_ptr<detail::SurfaceImpl> impl;
};

}  // namespace quorble::render::gpu
