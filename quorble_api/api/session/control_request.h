#pragma once

// What a running script asks the shell to do after its step: things that
// cannot happen inside a script call (moving the editor's playhead, frame
// captures that need a rendered frame, exports, clearing caches). Plain
// data: the shell turns an export request into the export package's own
// configuration, so this package needs no export type.

#include <cstdint>
#include <string>
#include <variant>

namespace quorble::api::session {

namespace control {

struct SetPlaying {
  bool playing = false;
  bool operator==(const SetPlaying&) const = default;
};
// A capture at the editor's time when it is carried out.
struct CaptureFrame {
  std::string path;
  bool operator==(const CaptureFrame&) const = default;
};
struct CaptureFrameAt {
  std::string path;
  double time = 0.0;
  bool operator==(const CaptureFrameAt&) const = default;
};
// A capture of a given composition, at the playhead's time when queued.
struct CaptureCompositionFrame {
  std::string path;
  double time = 0.0;
  std::uint32_t composition = 0;
  bool operator==(const CaptureCompositionFrame&) const = default;
};
// A PNG sequence of `frame_count` frames from frame 0, or with `video` an
// MP4 file named after the prefix.
struct ExportComposition {
  std::string output_dir;
  std::string filename_prefix;
  std::uint32_t composition = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps = 0;
  std::uint32_t frame_count = 0;
  bool video = false;
  bool operator==(const ExportComposition&) const = default;
};
struct SetTime {
  double time = 0.0;
  bool operator==(const SetTime&) const = default;
};
struct ClearCaches {
  bool operator==(const ClearCaches&) const = default;
};

}  // namespace control

using ControlRequest = std::variant<control::SetPlaying, control::CaptureFrame, control::CaptureFrameAt,
                                    control::CaptureCompositionFrame, control::ExportComposition, control::SetTime,
                                    control::ClearCaches>;

}  // namespace quorble::api::session
