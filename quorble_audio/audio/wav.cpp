#include "audio/wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quorble::audio {

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

tl::expected<std::array<std::uint8_t, 44>, std::string> wav_header(std::uint64_t sample_count,
                                                                   std::uint32_t sample_rate,
                                                                   std::uint16_t channels) {
  if (sample_count > kMaxWavDataBytes / 2)
    return tl::unexpected("audio of " + std::to_string(sample_count) +
                          " samples is too long for a WAV file (at most " +
                          std::to_string(kMaxWavDataBytes / 2) + " samples)");
  const auto data_bytes = std::uint32_t(sample_count * 2);
  std::vector<std::uint8_t> h;
  put_tag(h, "RIFF");
  put_u32(h, 36 + data_bytes);
  put_tag(h, "WAVE");
  put_tag(h, "fmt ");
  put_u32(h, 16);
  put_u16(h, 1);
  put_u16(h, channels);
  put_u32(h, sample_rate);
  put_u32(h, sample_rate * std::uint32_t(channels) * 2);
  put_u16(h, std::uint16_t(channels * 2));
  put_u16(h, 16);
  put_tag(h, "data");
  put_u32(h, data_bytes);
  std::array<std::uint8_t, 44> out{};
  std::copy(h.begin(), h.end(), out.begin());
  return out;
}

tl::expected<void, std::string> write_wav_file(const std::string& path,
                                               std::span<const std::int16_t> samples,
                                               std::uint32_t sample_rate, std::uint16_t channels) {
  auto header = wav_header(samples.size(), sample_rate, channels);
  if (!header) return tl::unexpected(std::move(header.error()));

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return tl::unexpected(std::string(std::strerror(errno)));

  std::vector<std::uint8_t> buffer(header->begin(), header->end());
  buffer.reserve(1 << 16);
  bool ok = true;
  for (const std::int16_t s : samples) {
    put_u16(buffer, std::uint16_t(s));
    if (buffer.size() >= (1 << 16)) {
      ok = write_all(fd, buffer.data(), buffer.size());
      buffer.clear();
      if (!ok) break;
    }
  }
  if (ok) ok = write_all(fd, buffer.data(), buffer.size());
  const int saved = errno;
  if (::close(fd) != 0 && ok) return tl::unexpected(std::string(std::strerror(errno)));
  if (!ok) return tl::unexpected(std::string(std::strerror(saved)));
  return {};
}

}  // namespace quorble::audio
