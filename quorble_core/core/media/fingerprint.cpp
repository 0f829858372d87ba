#include "core/media/fingerprint.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/base/hash.h"

namespace quorble::core {

namespace {

constexpr std::size_t kSampleBytes = 65536;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

tl::expected<void, IoError> read_exact(int fd, std::vector<std::byte>& into, std::size_t count) {
  const std::size_t start = into.size();
  into.resize(start + count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into.data() + start + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(IoError::last());
    }
    if (n == 0) return tl::unexpected(IoError::custom("failed to fill whole buffer"));
    got += static_cast<std::size_t>(n);
  }
  return {};
}

void append_le(std::vector<std::byte>& into, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) into.push_back(static_cast<std::byte>(v >> (8 * i)));
}

}  // namespace

tl::expected<MediaSourceFingerprint, IoError> MediaSourceFingerprint::read(
    const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return tl::unexpected(IoError::last());
  if (!S_ISREG(st.st_mode))
    return tl::unexpected(IoError::custom("media source is not a regular file", EINVAL));

  MediaSourceFingerprint fp;
  fp.size_bytes = static_cast<std::uint64_t>(st.st_size);
  if (st.st_mtim.tv_sec >= 0 && st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1'000'000'000)
    fp.modified_unix_nanos = static_cast<u128>(st.st_mtim.tv_sec) * 1'000'000'000u +
                             static_cast<u128>(st.st_mtim.tv_nsec);

  // O_NONBLOCK: a path swapped for a pipe between the stat and the open
  // must not hang here.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return tl::unexpected(IoError::last());
  struct stat opened{};
  if (::fstat(file.fd, &opened) != 0) return tl::unexpected(IoError::last());
  if (!S_ISREG(opened.st_mode))
    return tl::unexpected(IoError::custom("media source is not a regular file", EINVAL));

  std::vector<std::byte> sample;
  sample.reserve(8 + 2 * kSampleBytes);
  append_le(sample, fp.size_bytes);
  if (fp.size_bytes > 0) {
    const std::size_t head =
        static_cast<std::size_t>(std::min<std::uint64_t>(fp.size_bytes, kSampleBytes));
    if (auto r = read_exact(file.fd, sample, head); !r) return tl::unexpected(r.error());
    if (fp.size_bytes > kSampleBytes) {
      if (::lseek(file.fd, -static_cast<off_t>(kSampleBytes), SEEK_END) < 0)
        return tl::unexpected(IoError::last());
      if (auto r = read_exact(file.fd, sample, kSampleBytes); !r)
        return tl::unexpected(r.error());
    }
  }
  fp.sampled_content_hash = xxh3_64(sample);
  return fp;
}

std::uint64_t MediaSourceFingerprint::identity_hash() const noexcept {
  Hasher h;
  h.write_u64(size_bytes);
  h.write_u64(static_cast<std::uint64_t>(modified_unix_nanos));
  h.write_u64(static_cast<std::uint64_t>(modified_unix_nanos >> 64));
  h.write_u64(sampled_content_hash);
  return h.finish();
}

std::uint64_t source_identity_of(const std::filesystem::path& path) {
  auto fp = MediaSourceFingerprint::read(path);
  return fp ? fp->identity_hash() : 0;
}

}  // namespace quorble::core
