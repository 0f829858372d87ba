// Command encoders, render passes, copies and timestamp queries.
//
// Commands go straight into a Vulkan command buffer. Each encoder command is
// checked first; a refused command records nothing and its error is kept so
// that `finish` fails too.
#include <cmath>

#include "render/gpu/vk_internal.h"

namespace quorble::render::gpu {
namespace detail {

namespace {

Result<void> usable(const EncoderImpl& e, const char* what) {
  if (!e.commands) return invalid("{}: encoder \"{}\" is already finished", what, e.label);
  if (e.pass.open) return invalid("{}: a render pass of encoder \"{}\" is still open", what, e.label);
  return {};
}

Result<void> in_pass(const EncoderImpl& e, const char* what) {
  if (!e.commands || !e.pass.open) return invalid("{}: the render pass has ended", what);
  return {};
}

// Checks the buffer side of a buffer-texture copy and returns the Vulkan
// region for it.
Result<VkBufferImageCopy> buffer_side(const char* what, const TexelCopyBufferInfo& buf,
                                      const TexelCopyTextureInfo& tex, const Extent3d& size) {
  const auto& b = *buf.buffer.impl;
  const auto& t = *tex.texture.impl;
  const BlockInfo block = block_info(t.format);
  const uint64_t row_bytes = uint64_t{size.width / block.width} * block.bytes;
  const uint64_t rows = size.height / block.height;
  const uint64_t layers = size.depth_or_array_layers;
  const auto& layout = buf.layout;
  if (layout.bytes_per_row && *layout.bytes_per_row % 256 != 0)
    return invalid("{}: bytes_per_row {} is not a multiple of 256", what, *layout.bytes_per_row);
  if (rows > 1 && !layout.bytes_per_row)
    return invalid("{}: bytes_per_row is needed for {} block rows", what, rows);
  const uint64_t stride = layout.bytes_per_row.value_or(static_cast<uint32_t>((row_bytes + 255) / 256 * 256));
  if (stride < row_bytes)
    return invalid("{}: bytes_per_row {} is below the row size {}", what, stride, row_bytes);
  if (layers > 1 && !layout.rows_per_image)
    return invalid("{}: rows_per_image is needed for {} layers", what, layers);
  const uint64_t image_rows = layout.rows_per_image.value_or(static_cast<uint32_t>(rows));
  if (image_rows < rows)
    return invalid("{}: rows_per_image {} is below the {} rows copied", what, image_rows, rows);
  if (layout.offset % block.bytes != 0)
    return invalid("{}: buffer offset {} is not a multiple of the {}-byte blocks of {}", what,
                   layout.offset, block.bytes, format_name(t.format));
  if (rows > 0 && layers > 0 && row_bytes > 0) {
    const uint64_t needed =
        layout.offset + stride * image_rows * (layers - 1) + stride * (rows - 1) + row_bytes;
    if (needed > b.size)
      return invalid("{}: the copy reaches byte {} of buffer \"{}\" of {} bytes", what, needed, b.label,
                     b.size);
  }
  VkBufferImageCopy region{};
  region.bufferOffset = layout.offset;
  region.bufferRowLength = static_cast<uint32_t>(stride / block.bytes * block.width);
  region.bufferImageHeight = static_cast<uint32_t>(image_rows * block.height);
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, tex.mip_level, tex.origin.z, size.depth_or_array_layers};
  region.imageOffset = {static_cast<int32_t>(tex.origin.x), static_cast<int32_t>(tex.origin.y), 0};
  region.imageExtent = copy_extent(tex, size);
  return region;
}

bool empty_extent(const Extent3d& size) {
  return size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0;
}

Result<void> copy_b2b(EncoderImpl& e, const Buffer& src, uint64_t src_offset, const Buffer& dst,
                      uint64_t dst_offset, uint64_t size) {
  const char* what = "copy_buffer_to_buffer";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!src || !dst) return invalid("{}: a buffer is empty", what);
  const auto& s = *src.impl;
  const auto& d = *dst.impl;
  if (!(s.usage & BufferUsage::CopySrc)) return invalid("{}: buffer \"{}\" lacks the CopySrc usage", what, s.label);
  if (!(d.usage & BufferUsage::CopyDst)) return invalid("{}: buffer \"{}\" lacks the CopyDst usage", what, d.label);
  if (src_offset % 4 || dst_offset % 4 || size % 4)
    return invalid("{}: offsets {} and {} and size {} must be multiples of 4", what, src_offset, dst_offset, size);
  if (src_offset > s.size || size > s.size - src_offset)
    return invalid("{}: {} bytes at {} overrun buffer \"{}\" of {} bytes", what, size, src_offset, s.label, s.size);
  if (dst_offset > d.size || size > d.size - dst_offset)
    return invalid("{}: {} bytes at {} overrun buffer \"{}\" of {} bytes", what, size, dst_offset, d.label, d.size);
  if (src.impl == dst.impl) return invalid("{}: source and destination are the same buffer", what);
  e.use_buffer(src.impl);
  e.use_buffer(dst.impl);
  if (size == 0) return {};
  VkBufferCopy region{src_offset, dst_offset, size};
  vkCmdCopyBuffer(e.commands->cb, s.buffer, d.buffer, 1, &region);
  full_barrier(e.commands->cb);
  return {};
}

Result<void> copy_b2t(EncoderImpl& e, const TexelCopyBufferInfo& src, const TexelCopyTextureInfo& dst,
                      const Extent3d& size) {
  const char* what = "copy_buffer_to_texture";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!src.buffer || !dst.texture) return invalid("{}: the buffer or texture is empty", what);
  if (!(src.buffer.usage() & BufferUsage::CopySrc))
    return invalid("{}: buffer \"{}\" lacks the CopySrc usage", what, src.buffer.label());
  if (!(dst.texture.usage() & TextureUsage::CopyDst))
    return invalid("{}: texture \"{}\" lacks the CopyDst usage", what, dst.texture.label());
  if (auto ok = check_texture_region(what, dst, size); !ok) return ok;
  auto region = buffer_side(what, src, dst, size);
  if (!region) return tl::unexpected(region.error());
  e.use_buffer(src.buffer.impl);
  e.use(dst.texture.impl);
  if (empty_extent(size)) return {};
  VkImage image = dst.texture.impl->image;
  image_transition(e.commands->cb, image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   dst.mip_level, 1);
  vkCmdCopyBufferToImage(e.commands->cb, src.buffer.impl->buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         1, &*region);
  image_transition(e.commands->cb, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                   dst.mip_level, 1);
  full_barrier(e.commands->cb);
  return {};
}

Result<void> copy_t2b(EncoderImpl& e, const TexelCopyTextureInfo& src, const TexelCopyBufferInfo& dst,
                      const Extent3d& size) {
  const char* what = "copy_texture_to_buffer";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!src.texture || !dst.buffer) return invalid("{}: the buffer or texture is empty", what);
  if (!(src.texture.usage() & TextureUsage::CopySrc))
    return invalid("{}: texture \"{}\" lacks the CopySrc usage", what, src.texture.label());
  if (!(dst.buffer.usage() & BufferUsage::CopyDst))
    return invalid("{}: buffer \"{}\" lacks the CopyDst usage", what, dst.buffer.label());
  if (auto ok = check_texture_region(what, src, size); !ok) return ok;
  auto region = buffer_side(what, dst, src, size);
  if (!region) return tl::unexpected(region.error());
  e.use_buffer(dst.buffer.impl);
  e.use(src.texture.impl);
  if (empty_extent(size)) return {};
  VkImage image = src.texture.impl->image;
  image_transition(e.commands->cb, image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   src.mip_level, 1);
  vkCmdCopyImageToBuffer(e.commands->cb, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst.buffer.impl->buffer, 1,
                         &*region);
  image_transition(e.commands->cb, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                   src.mip_level, 1);
  full_barrier(e.commands->cb);
  return {};
}

Result<void> copy_t2t(EncoderImpl& e, const TexelCopyTextureInfo& src, const TexelCopyTextureInfo& dst,
                      const Extent3d& size) {
  const char* what = "copy_texture_to_texture";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!src.texture || !dst.texture) return invalid("{}: a texture is empty", what);
  if (!(src.texture.usage() & TextureUsage::CopySrc))
    return invalid("{}: texture \"{}\" lacks the CopySrc usage", what, src.texture.label());
  if (!(dst.texture.usage() & TextureUsage::CopyDst))
    return invalid("{}: texture \"{}\" lacks the CopyDst usage", what, dst.texture.label());
  if (remove_srgb_suffix(src.texture.format()) != remove_srgb_suffix(dst.texture.format()))
    return invalid("{}: formats {} and {} differ", what, format_name(src.texture.format()),
                   format_name(dst.texture.format()));
  if (auto ok = check_texture_region(what, src, size); !ok) return ok;
  if (auto ok = check_texture_region(what, dst, size); !ok) return ok;
  if (src.texture == dst.texture && src.mip_level == dst.mip_level)
    return invalid("{}: source and destination are the same texture level", what);
  e.use(src.texture.impl);
  e.use(dst.texture.impl);
  if (empty_extent(size)) return {};
  VkImageCopy region{};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, src.mip_level, src.origin.z, size.depth_or_array_layers};
  region.srcOffset = {static_cast<int32_t>(src.origin.x), static_cast<int32_t>(src.origin.y), 0};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, dst.mip_level, dst.origin.z, size.depth_or_array_layers};
  region.dstOffset = {static_cast<int32_t>(dst.origin.x), static_cast<int32_t>(dst.origin.y), 0};
  const VkExtent3D a = copy_extent(src, size);
  const VkExtent3D b = copy_extent(dst, size);
  region.extent = {std::min(a.width, b.width), std::min(a.height, b.height), 1};
  VkCommandBuffer cb = e.commands->cb;
  VkImage from = src.texture.impl->image;
  VkImage to = dst.texture.impl->image;
  image_transition(cb, from, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, src.mip_level, 1);
  image_transition(cb, to, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, dst.mip_level, 1);
  vkCmdCopyImage(cb, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                 &region);
  image_transition(cb, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, src.mip_level, 1);
  image_transition(cb, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, dst.mip_level, 1);
  full_barrier(e.commands->cb);
  return {};
}

Result<void> clear_buf(EncoderImpl& e, const Buffer& buffer, uint64_t offset, uint64_t size) {
  const char* what = "clear_buffer";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!buffer) return invalid("{}: the buffer is empty", what);
  const auto& b = *buffer.impl;
  if (!(b.usage & BufferUsage::CopyDst)) return invalid("{}: buffer \"{}\" lacks the CopyDst usage", what, b.label);
  if (offset > b.size) return invalid("{}: offset {} lies beyond buffer \"{}\" of {} bytes", what, offset, b.label, b.size);
  if (size == 0) size = b.size - offset;
  if (offset % 4 || size % 4 || size > b.size - offset)
    return invalid("{}: {} bytes at {} must be multiples of 4 inside buffer \"{}\" of {} bytes", what, size,
                   offset, b.label, b.size);
  e.use_buffer(buffer.impl);
  if (size == 0) return {};
  vkCmdFillBuffer(e.commands->cb, b.buffer, offset, size, 0);
  full_barrier(e.commands->cb);
  return {};
}

Result<void> timestamp(EncoderImpl& e, const QuerySet& set, uint32_t index) {
  const char* what = "write_timestamp";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!e.device->features.contains(Feature::TimestampQueryInsideEncoders))
    return fail(ErrorKind::Unsupported,
                "write_timestamp: the TimestampQueryInsideEncoders feature is not enabled");
  if (!set) return invalid("{}: the query set is empty", what);
  auto& q = *set.impl;
  if (index >= q.count) return invalid("{}: query {} of set \"{}\" with {} queries", what, index, q.label, q.count);
  vkCmdResetQueryPool(e.commands->cb, q.pool, index, 1);
  vkCmdWriteTimestamp(e.commands->cb, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, q.pool, index);
  e.commands->timestamps.push_back({set.impl.get(), index});
  e.use(set.impl);
  return {};
}

Result<void> resolve(EncoderImpl& e, const QuerySet& set, uint32_t first, uint32_t count, const Buffer& dst,
                     uint64_t offset) {
  const char* what = "resolve_query_set";
  if (auto ok = usable(e, what); !ok) return ok;
  if (!set || !dst) return invalid("{}: the query set or buffer is empty", what);
  auto& q = *set.impl;
  const auto& b = *dst.impl;
  if (uint64_t{first} + count > q.count)
    return invalid("{}: queries {}..{} exceed set \"{}\" of {}", what, first, uint64_t{first} + count, q.label, q.count);
  if (!(b.usage & BufferUsage::QueryResolve))
    return invalid("{}: buffer \"{}\" lacks the QueryResolve usage", what, b.label);
  if (offset % 256 != 0) return invalid("{}: destination offset {} is not a multiple of 256", what, offset);
  if (offset > b.size || uint64_t{count} * 8 > b.size - offset)
    return invalid("{}: {} results at {} overrun buffer \"{}\" of {} bytes", what, count, offset, b.label, b.size);
  e.use(set.impl);
  e.use_buffer(dst.impl);
  std::vector<bool> written;
  {
    std::lock_guard lock(q.written_mutex);
    written.assign(q.written.begin() + first, q.written.begin() + first + count);
  }
  for (const auto& [query_set, index] : e.commands->timestamps)
    if (query_set == &q && index >= first && index - first < count) written[index - first] = true;
  VkCommandBuffer cb = e.commands->cb;
  for (uint32_t i = 0; i < count;) {
    uint32_t j = i;
    while (j < count && written[j] == written[i]) ++j;
    const uint64_t at = offset + uint64_t{i} * 8;
    if (written[i]) {
      vkCmdCopyQueryPoolResults(cb, q.pool, first + i, j - i, b.buffer, at, 8,
                                VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    } else {
      // Never-written queries would make the wait above hang; they read 0.
      vkCmdFillBuffer(cb, b.buffer, at, uint64_t{j - i} * 8, 0);
    }
    i = j;
  }
  full_barrier(cb);
  return {};
}

Result<void> begin_pass(EncoderImpl& e, const RenderPassDescriptor& desc) {
  const char* what = "begin_render_pass";
  if (auto ok = usable(e, what); !ok) return ok;
  const auto& atts = desc.color_attachments;
  if (atts.empty() || atts.size() > e.device->limits.max_color_attachments)
    return invalid("{} \"{}\": {} colour attachments; 1 to {} are allowed", what, desc.label, atts.size(),
                   e.device->limits.max_color_attachments);
  Extent3d size{};
  uint32_t samples = 0;
  std::vector<VkRenderingAttachmentInfoKHR> infos;
  std::vector<TextureFormat> formats;
  for (size_t i = 0; i < atts.size(); ++i) {
    const auto& a = atts[i];
    if (!a.view) return invalid("{} \"{}\": attachment {} has no view", what, desc.label, i);
    const auto& v = *a.view.impl;
    const auto& t = *v.texture;
    if (!(t.usage & TextureUsage::RenderAttachment))
      return invalid("{} \"{}\": texture \"{}\" lacks the RenderAttachment usage", what, desc.label, t.label);
    if (v.mip_level_count != 1 || v.array_layer_count != 1)
      return invalid("{} \"{}\": view \"{}\" must cover one mip level and one layer", what, desc.label, v.label);
    const Extent3d s = a.view.size();
    if (i == 0) {
      size = s;
      samples = t.sample_count;
    } else if (s.width != size.width || s.height != size.height || t.sample_count != samples) {
      return invalid("{} \"{}\": attachments differ in size or sample count", what, desc.label);
    }
    VkRenderingAttachmentInfoKHR info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR};
    info.imageView = v.view;
    info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    info.loadOp = a.load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp = a.store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    const Color& c = a.clear_value;
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a))
      return invalid("{} \"{}\": the clear colour of attachment {} is not finite", what, desc.label, i);
    info.clearValue.color.float32[0] = static_cast<float>(c.r);
    info.clearValue.color.float32[1] = static_cast<float>(c.g);
    info.clearValue.color.float32[2] = static_cast<float>(c.b);
    info.clearValue.color.float32[3] = static_cast<float>(c.a);
    if (a.resolve_target) {
      if (!*a.resolve_target) return invalid("{} \"{}\": resolve target {} is empty", what, desc.label, i);
      const auto& rv = *a.resolve_target->impl;
      const auto& rt = *rv.texture;
      if (t.sample_count == 1)
        return invalid("{} \"{}\": attachment {} is not multisampled and cannot be resolved", what, desc.label, i);
      if (rt.sample_count != 1 || !(rt.usage & TextureUsage::RenderAttachment) || rv.format != v.format ||
          rv.mip_level_count != 1 || rv.array_layer_count != 1)
        return invalid("{} \"{}\": resolve target \"{}\" must be a single-sampled render attachment of "
                       "format {}", what, desc.label, rv.label, format_name(v.format));
      const Extent3d rs = a.resolve_target->size();
      if (rs.width != s.width || rs.height != s.height)
        return invalid("{} \"{}\": resolve target \"{}\" is {}x{}, the attachment {}x{}", what, desc.label,
                       rv.label, rs.width, rs.height, s.width, s.height);
      info.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
      info.resolveImageView = rv.view;
      info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
      e.use(a.resolve_target->impl);
    }
    e.use(a.view.impl);
    infos.push_back(info);
    formats.push_back(v.format);
  }
  VkCommandBuffer cb = e.commands->cb;
  VkRenderingInfoKHR info{VK_STRUCTURE_TYPE_RENDERING_INFO_KHR};
  info.renderArea = {{0, 0}, {size.width, size.height}};
  info.layerCount = 1;
  info.colorAttachmentCount = static_cast<uint32_t>(infos.size());
  info.pColorAttachments = infos.data();
  e.device->cmd_begin_rendering(cb, &info);
  // y-up clip space: the viewport starts at the bottom edge, height negative.
  VkViewport viewport{0.0f, static_cast<float>(size.height), static_cast<float>(size.width),
                      -static_cast<float>(size.height), 0.0f, 1.0f};
  vkCmdSetViewport(cb, 0, 1, &viewport);
  VkRect2D scissor{{0, 0}, {size.width, size.height}};
  vkCmdSetScissor(cb, 0, 1, &scissor);
  const float zero[4] = {0, 0, 0, 0};
  vkCmdSetBlendConstants(cb, zero);
  e.pass = PassState{};
  e.pass.open = true;
  e.pass.size = size;
  e.pass.sample_count = samples;
  e.pass.formats = std::move(formats);
  return {};
}

Result<void> check_draw(EncoderImpl& e, const char* what, uint32_t count, uint32_t instance_count,
                        uint32_t first, uint32_t first_instance, bool indexed) {
  if (auto ok = in_pass(e, what); !ok) return ok;
  auto& pass = e.pass;
  if (!pass.pipeline) return invalid("{}: no pipeline is set", what);
  const auto& pipe = *pass.pipeline;
  const auto& groups = pipe.layout->groups;
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& bound = pass.groups[g].group;
    if (!bound) return invalid("{}: pipeline \"{}\" needs a bind group at index {}", what, pipe.label, g);
    if (!same_layout(*bound->layout, *groups[g]))
      return invalid("{}: bind group \"{}\" at index {} does not match layout \"{}\" of pipeline \"{}\"", what,
                     bound->label, g, groups[g]->label, pipe.label);
  }
  for (size_t slot = 0; slot < pipe.buffers.size(); ++slot) {
    const auto& layout = pipe.buffers[slot];
    if (layout.attributes.empty()) continue;
    const auto& bound = pass.vertex[slot];
    if (!bound.buffer) return invalid("{}: pipeline \"{}\" needs a vertex buffer in slot {}", what, pipe.label, slot);
    const bool per_instance = layout.step_mode == VertexStepMode::Instance;
    if (indexed && !per_instance) continue;  // index values are not known here; robust access covers them
    const uint64_t n = per_instance ? instance_count : count;
    const uint64_t start = per_instance ? first_instance : first;
    if (n == 0) continue;
    uint64_t last = 0;
    for (const auto& a : layout.attributes) last = std::max(last, a.offset + vertex_format_size(a.format));
    const uint64_t needed = (start + n - 1) * layout.array_stride + last;
    if (needed > bound.size)
      return invalid("{}: {} {}s from {} read {} bytes of the {} bound in slot {}", what, n,
                     per_instance ? "instance" : "vertex", start, needed, bound.size, slot);
  }
  if (indexed) {
    if (!pass.index) return invalid("{}: no index buffer is set", what);
    const uint64_t width = pass.index_format == IndexFormat::Uint16 ? 2 : 4;
    if ((uint64_t{first} + count) * width > pass.index_size)
      return invalid("{}: indices {}..{} exceed the {} bound", what, first, uint64_t{first} + count,
                     pass.index_size / width);
    if (pipe.strip_index_format && *pipe.strip_index_format != pass.index_format)
      return invalid("{}: pipeline \"{}\" strips with another index format", what, pipe.label);
  }
  // Bind every group the pipeline uses, with its layout.
  VkCommandBuffer cb = e.commands->cb;
  for (size_t g = 0; g < groups.size(); ++g) {
    auto& slot = pass.groups[g];
    if (!slot.dirty) continue;
    vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe.layout->layout, static_cast<uint32_t>(g), 1,
                            &slot.group->set, static_cast<uint32_t>(slot.offsets.size()), slot.offsets.data());
    slot.dirty = false;
  }
  return {};
}

}  // namespace
}  // namespace detail

using namespace detail;

Result<CommandEncoder> Device::create_command_encoder(std::string_view label) const {
  auto commands = impl->device->begin_commands();
  if (!commands) return tl::unexpected(commands.error());
  auto e = std::make_shared<EncoderImpl>();
  e->device = impl->device;
  e->label = std::string(label);
  e->commands = std::move(*commands);
  CommandEncoder out;
  out.impl = std::move(e);
  return out;
}

Result<RenderPass> CommandEncoder::begin_render_pass(const RenderPassDescriptor& desc) {
  auto ok = impl->note(begin_pass(*impl, desc));
  if (!ok) return tl::unexpected(ok.error());
  RenderPass pass;
  pass.encoder_ = impl;
  return pass;
}

Result<ComputePass> CommandEncoder::begin_compute_pass(std::string_view label) {
  auto ok = impl->note(usable(*impl, "begin_compute_pass"));
  (void)label;
  if (!ok) return tl::unexpected(ok.error());
  // The pass keeps the encoder's other commands out until it ends.
  impl->pass = PassState{};
  impl->pass.open = true;
  ComputePass pass;
  pass.encoder_ = impl;
  return pass;
}

Result<void> CommandEncoder::copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset,
                                                   const Buffer& destination, uint64_t destination_offset,
                                                   uint64_t size) {
  return impl->note(copy_b2b(*impl, source, source_offset, destination, destination_offset, size));
}

Result<void> CommandEncoder::copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                                                    const TexelCopyTextureInfo& destination,
                                                    const Extent3d& size) {
  return impl->note(copy_b2t(*impl, source, destination, size));
}

Result<void> CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                                    const TexelCopyBufferInfo& destination,
                                                    const Extent3d& size) {
  return impl->note(copy_t2b(*impl, source, destination, size));
}

Result<void> CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                                     const TexelCopyTextureInfo& destination,
                                                     const Extent3d& size) {
  return impl->note(copy_t2t(*impl, source, destination, size));
}

Result<void> CommandEncoder::clear_buffer(const Buffer& buffer, uint64_t offset, uint64_t size) {
  return impl->note(clear_buf(*impl, buffer, offset, size));
}

Result<void> CommandEncoder::write_timestamp(const QuerySet& query_set, uint32_t query_index) {
  return impl->note(timestamp(*impl, query_set, query_index));
}

Result<void> CommandEncoder::resolve_query_set(const QuerySet& query_set, uint32_t first_query,
                                               uint32_t query_count, const Buffer& destination,
                                               uint64_t destination_offset) {
  return impl->note(resolve(*impl, query_set, first_query, query_count, destination, destination_offset));
}

Result<CommandBuffer> CommandEncoder::finish() {
  auto& e = *impl;
  if (auto ok = usable(e, "finish"); !ok) return tl::unexpected(ok.error());
  if (e.first_error) {
    Error error = *e.first_error;
    error.message = fmt::format("encoder \"{}\" recorded an invalid command: {}", e.label, error.message);
    e.commands.reset();
    return tl::unexpected(std::move(error));
  }
  VkCommandBuffer cb = e.commands->cb;
  // Make the results visible to the host for buffer mappings.
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0,
                       nullptr, 0, nullptr);
  VkResult r = vkEndCommandBuffer(cb);
  if (r != VK_SUCCESS) {
    e.commands.reset();
    return vk_fail("vkEndCommandBuffer", r);
  }
  CommandBuffer out;
  out.impl = std::move(e.commands);
  e.commands.reset();
  return out;
}

// ---- RenderPass

RenderPass::RenderPass(RenderPass&& other) noexcept : encoder_(std::move(other.encoder_)) {}

RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  if (this != &other) {
    end();
    encoder_ = std::move(other.encoder_);
  }
  return *this;
}

RenderPass::~RenderPass() { end(); }

void RenderPass::end() {
  if (!encoder_) return;
  auto& e = *encoder_;
  if (e.commands && e.pass.open) {
    e.device->cmd_end_rendering(e.commands->cb);
    full_barrier(e.commands->cb);
  }
  e.pass = PassState{};
  encoder_.reset();
}

Result<void> RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  if (!encoder_) return invalid("set_pipeline: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_pipeline"); !ok) return ok;
    if (!pipeline) return invalid("set_pipeline: the pipeline is empty");
    const auto& p = *pipeline.impl;
    if (p.targets != e.pass.formats || p.sample_count != e.pass.sample_count)
      return invalid("set_pipeline: pipeline \"{}\" targets {} sample(s) of other formats than the pass's",
                     p.label, p.sample_count);
    vkCmdBindPipeline(e.commands->cb, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
    e.pass.pipeline = pipeline.impl;
    for (auto& g : e.pass.groups) g.dirty = g.group != nullptr;
    e.use(pipeline.impl);
    return {};
  }());
}

Result<void> RenderPass::set_bind_group(uint32_t index, const BindGroup& group,
                                        std::span<const uint32_t> dynamic_offsets) {
  if (!encoder_) return invalid("set_bind_group: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_bind_group"); !ok) return ok;
    if (!group) return invalid("set_bind_group: the bind group is empty");
    if (index >= e.device->limits.max_bind_groups || index >= e.pass.groups.size())
      return invalid("set_bind_group: index {} exceeds the device's {} groups", index, e.device->limits.max_bind_groups);
    const auto& g = *group.impl;
    if (dynamic_offsets.size() != g.dynamic_ranges.size())
      return invalid("set_bind_group: bind group \"{}\" takes {} dynamic offsets, not {}", g.label,
                     g.dynamic_ranges.size(), dynamic_offsets.size());
    for (size_t i = 0; i < dynamic_offsets.size(); ++i) {
      const auto& r = g.dynamic_ranges[i];
      const uint64_t o = dynamic_offsets[i];
      if (o % r.alignment != 0 || r.offset + o + r.size > r.buffer_size)
        return invalid("set_bind_group: dynamic offset {} of bind group \"{}\" is unaligned or reads past "
                       "its buffer", o, g.label);
    }
    auto& slot = e.pass.groups[index];
    slot.group = group.impl;
    slot.offsets.assign(dynamic_offsets.begin(), dynamic_offsets.end());
    slot.dirty = true;
    e.use(group.impl);
    for (const auto& b : g.buffers) e.commands->buffers.push_back(b);
    return {};
  }());
}

Result<void> RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset, uint64_t size) {
  if (!encoder_) return invalid("set_vertex_buffer: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_vertex_buffer"); !ok) return ok;
    if (!buffer) return invalid("set_vertex_buffer: the buffer is empty");
    const auto& b = *buffer.impl;
    if (slot >= e.device->limits.max_vertex_buffers || slot >= e.pass.vertex.size())
      return invalid("set_vertex_buffer: slot {} exceeds the device's {} vertex buffers", slot,
                     e.device->limits.max_vertex_buffers);
    if (!(b.usage & BufferUsage::Vertex)) return invalid("set_vertex_buffer: buffer \"{}\" lacks the Vertex usage", b.label);
    if (offset % 4 || offset > b.size)
      return invalid("set_vertex_buffer: offset {} is unaligned or beyond buffer \"{}\" of {} bytes", offset, b.label, b.size);
    if (size == 0) size = b.size - offset;
    if (size > b.size - offset)
      return invalid("set_vertex_buffer: {} bytes at {} overrun buffer \"{}\" of {} bytes", size, offset, b.label, b.size);
    const VkDeviceSize vk_offset = offset;
    vkCmdBindVertexBuffers(e.commands->cb, slot, 1, &b.buffer, &vk_offset);
    e.pass.vertex[slot] = {buffer.impl, size};
    e.use_buffer(buffer.impl);
    return {};
  }());
}

Result<void> RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, uint64_t offset, uint64_t size) {
  if (!encoder_) return invalid("set_index_buffer: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_index_buffer"); !ok) return ok;
    if (!buffer) return invalid("set_index_buffer: the buffer is empty");
    const auto& b = *buffer.impl;
    const uint64_t width = format == IndexFormat::Uint16 ? 2 : 4;
    if (!(b.usage & BufferUsage::Index)) return invalid("set_index_buffer: buffer \"{}\" lacks the Index usage", b.label);
    if (offset % width || offset > b.size)
      return invalid("set_index_buffer: offset {} is unaligned or beyond buffer \"{}\" of {} bytes", offset, b.label, b.size);
    if (size == 0) size = b.size - offset;
    if (size > b.size - offset)
      return invalid("set_index_buffer: {} bytes at {} overrun buffer \"{}\" of {} bytes", size, offset, b.label, b.size);
    vkCmdBindIndexBuffer(e.commands->cb, b.buffer, offset,
                         format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    e.pass.index = buffer.impl;
    e.pass.index_format = format;
    e.pass.index_size = size;
    e.use_buffer(buffer.impl);
    return {};
  }());
}

Result<void> RenderPass::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
  if (!encoder_) return invalid("set_viewport: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_viewport"); !ok) return ok;
    const float values[] = {x, y, width, height, min_depth, max_depth};
    for (float v : values)
      if (!std::isfinite(v)) return invalid("set_viewport: values must be finite");
    if (!(width > 0.0f) || !(height > 0.0f) || width > e.device->limits.max_texture_dimension_2d ||
        height > e.device->limits.max_texture_dimension_2d)
      return invalid("set_viewport: size {}x{} must be positive and within the device's {}", width, height,
                     e.device->limits.max_texture_dimension_2d);
    if (!(min_depth >= 0.0f && min_depth <= max_depth && max_depth <= 1.0f))
      return invalid("set_viewport: depth range {}..{} must lie ordered in 0..1", min_depth, max_depth);
    VkViewport v{x, y + height, width, -height, min_depth, max_depth};
    vkCmdSetViewport(e.commands->cb, 0, 1, &v);
    return {};
  }());
}

Result<void> RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  if (!encoder_) return invalid("set_scissor_rect: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_scissor_rect"); !ok) return ok;
    if (uint64_t{x} + width > e.pass.size.width || uint64_t{y} + height > e.pass.size.height)
      return invalid("set_scissor_rect: {}x{} at ({}, {}) leaves the {}x{} attachment", width, height, x, y,
                     e.pass.size.width, e.pass.size.height);
    VkRect2D r{{static_cast<int32_t>(x), static_cast<int32_t>(y)}, {width, height}};
    vkCmdSetScissor(e.commands->cb, 0, 1, &r);
    return {};
  }());
}

Result<void> RenderPass::set_blend_constant(const Color& color) {
  if (!encoder_) return invalid("set_blend_constant: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = in_pass(e, "set_blend_constant"); !ok) return ok;
    if (!std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b) || !std::isfinite(color.a))
      return invalid("set_blend_constant: the colour is not finite");
    const float c[4] = {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                        static_cast<float>(color.a)};
    vkCmdSetBlendConstants(e.commands->cb, c);
    return {};
  }());
}

Result<void> RenderPass::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                              uint32_t first_instance) {
  if (!encoder_) return invalid("draw: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = check_draw(e, "draw", vertex_count, instance_count, first_vertex, first_instance, false); !ok)
      return ok;
    if (vertex_count == 0 || instance_count == 0) return {};
    vkCmdDraw(e.commands->cb, vertex_count, instance_count, first_vertex, first_instance);
    return {};
  }());
}

Result<void> RenderPass::draw_indexed(uint32_t index_count, uint32_t instance_count, uint32_t first_index,
                                      int32_t base_vertex, uint32_t first_instance) {
  if (!encoder_) return invalid("draw_indexed: the render pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (auto ok = check_draw(e, "draw_indexed", index_count, instance_count, first_index, first_instance, true); !ok)
      return ok;
    if (index_count == 0 || instance_count == 0) return {};
    vkCmdDrawIndexed(e.commands->cb, index_count, instance_count, first_index, base_vertex, first_instance);
    return {};
  }());
}

ComputePass::ComputePass(ComputePass&& other) noexcept
    : encoder_(std::move(other.encoder_)), pipeline_(std::move(other.pipeline_)) {}

ComputePass& ComputePass::operator=(ComputePass&& other) noexcept {
  if (this != &other) {
    end();
    encoder_ = std::move(other.encoder_);
    pipeline_ = std::move(other.pipeline_);
  }
  return *this;
}

ComputePass::~ComputePass() { end(); }

void ComputePass::end() {
  if (!encoder_) return;
  auto& e = *encoder_;
  if (e.commands && e.pass.open) full_barrier(e.commands->cb);
  e.pass = PassState{};
  encoder_.reset();
  pipeline_.reset();
}

Result<void> ComputePass::set_pipeline(const ComputePipeline& pipeline) {
  if (!encoder_) return invalid("set_pipeline: the compute pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (!e.commands || !e.pass.open) return invalid("set_pipeline: the compute pass has ended");
    if (!pipeline) return invalid("set_pipeline: the pipeline is empty");
    vkCmdBindPipeline(e.commands->cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.impl->pipeline);
    pipeline_ = pipeline.impl;
    e.use(pipeline.impl);
    return {};
  }());
}

Result<void> ComputePass::set_bind_group(uint32_t index, const BindGroup& group) {
  if (!encoder_) return invalid("set_bind_group: the compute pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (!e.commands || !e.pass.open) return invalid("set_bind_group: the compute pass has ended");
    if (!group) return invalid("set_bind_group: the bind group is empty");
    if (!pipeline_) return invalid("set_bind_group: no pipeline is set");
    const auto& groups = pipeline_->layout->groups;
    if (index >= groups.size() || !same_layout(*groups[index], *group.impl->layout))
      return invalid("set_bind_group: bind group \"{}\" does not match group {} of pipeline \"{}\"",
                     group.impl->label, index, pipeline_->label);
    if (!group.impl->dynamic_ranges.empty())
      return invalid("set_bind_group: bind group \"{}\" takes dynamic offsets", group.impl->label);
    vkCmdBindDescriptorSets(e.commands->cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline_->layout->layout, index, 1,
                            &group.impl->set, 0, nullptr);
    e.use(group.impl);
    for (const auto& b : group.impl->buffers) e.commands->buffers.push_back(b);
    return {};
  }());
}

Result<void> ComputePass::dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z) {
  if (!encoder_) return invalid("dispatch_workgroups: the compute pass has ended");
  auto& e = *encoder_;
  return e.note([&]() -> Result<void> {
    if (!e.commands || !e.pass.open) return invalid("dispatch_workgroups: the compute pass has ended");
    if (!pipeline_) return invalid("dispatch_workgroups: no pipeline is set");
    const uint32_t most = e.device->limits.max_compute_workgroups_per_dimension;
    if (x > most || y > most || z > most)
      return invalid("dispatch_workgroups: {}x{}x{} exceeds the device's {} per dimension", x, y, z, most);
    if (x == 0 || y == 0 || z == 0) return {};
    vkCmdDispatch(e.commands->cb, x, y, z);
    return {};
  }());
}

}  // namespace quorble::render::gpu
