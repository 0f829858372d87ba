#include <fcntl.h>
#include <fmt/format.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "export/coordinator/coordinator.h"

namespace quorble::export_::coordinator {

namespace {

struct PngWriteState {
  std::string error;
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  state->error = message ? message : "PNG encoding failed";
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Straight alpha, as PNG stores it.
void unpremultiply_row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t a = in[4 * x + 3];
    if (a == 255 || a == 0) {
      std::memcpy(out + 4 * x, in + 4 * x, 4);
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = (std::uint32_t(in[4 * x + c]) * 255 + a / 2) / a;
      out[4 * x + c] = std::uint8_t(v > 255 ? 255 : v);
    }
    out[4 * x + 3] = std::uint8_t(a);
  }
}

// Kept out of the function that calls setjmp so no object with a
// destructor lives across the jump.
bool encode_png(FILE* file, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                std::uint8_t* row_buffer, PngWriteState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
  if (!png) {
    state.error = "cannot create PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (state.error.empty()) state.error = "cannot create PNG writer";
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  // Adaptive per row between the two filters that pay off on rendered
  // frames; trying all five costs about 60% more time per 1080p frame for
  // a few percent of size on files that mostly live only until the encode.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    unpremultiply_row(rgba + stride * y, row_buffer, width);
    png_write_row(png, row_buffer);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

tl::expected<void, ExportError> write_png_frame(const std::filesystem::path& path, const std::uint8_t* rgba,
                                                std::uint32_t width, std::uint32_t height) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0)
    return tl::unexpected(ExportError(std::strerror(errno)).context(fmt::format("open {}", path.string())));
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int err = errno;
    ::close(fd);
    return tl::unexpected(ExportError(std::strerror(err)).context(fmt::format("open {}", path.string())));
  }
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  std::vector<std::uint8_t> row(std::size_t{width} * 4);
  PngWriteState state;
  const bool encoded = encode_png(file, rgba, width, height, row.data(), state);
  const bool flushed = std::fflush(file) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!encoded) return tl::unexpected(ExportError(state.error));
  if (!flushed || !closed) return tl::unexpected(ExportError(std::strerror(flush_errno)));
  return {};
}

}  // namespace quorble::export_::coordinator
