#include "ui/file_drop_pause.h"

#include <SDL.h>

namespace quorble::ui {

std::optional<FileDropPause> pause_file_drop() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::nullopt;
  const int previous = SDL_EventState(SDL_DROPFILE, SDL_QUERY);
  SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
  return FileDropPause(previous);
}

FileDropPause::~FileDropPause() {
  if (active_ && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_EventState(SDL_DROPFILE, static_cast<Uint8>(previous_));
}

}  // namespace quorble::ui
