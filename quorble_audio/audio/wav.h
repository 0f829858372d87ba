#pragma once

// The WAV file of an export's audio: a canonical 44-byte RIFF/WAVE header
// and 16-bit PCM samples, nothing else.

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quorble::audio {

// The size fields are 32-bit: sample data of 4 GiB or more cannot be
// described, and such a file is refused before anything is written.
inline constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

// The 44-byte header for `sample_count` samples (all channels counted), or
// the refusal when their data does not fit the 32-bit size fields.
tl::expected<std::array<std::uint8_t, 44>, std::string> wav_header(std::uint64_t sample_count,
                                                                   std::uint32_t sample_rate,
                                                                   std::uint16_t channels);

// Creates or truncates the file (mode 0666 before the umask; a symbolic
// link at the path is refused, never followed) and writes the
// header and every sample little-endian. The error is the operating
// system's text, or the size refusal; a failed write leaves what was
// written (the export stages the file and publishes it atomically).
tl::expected<void, std::string> write_wav_file(const std::string& path,
                                               std::span<const std::int16_t> samples,
                                               std::uint32_t sample_rate, std::uint16_t channels);

}  // namespace quorble::audio
