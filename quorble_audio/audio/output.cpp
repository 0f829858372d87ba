#include "audio/output.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

namespace quorble::audio {

tl::expected<std::shared_ptr<AudioOutput>, std::string> AudioOutput::open(
    std::function<void(const std::string&)> on_error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return tl::unexpected(std::string("No default audio output device."));
  std::shared_ptr<AudioOutput> output(new AudioOutput());
  output->on_error_ = std::move(on_error);
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::callback;
  want.userdata = output.get();
  SDL_AudioSpec have{};
  // First exactly what we ask for, with SDL converting to the device; then
  // whatever the device prefers.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  std::string first_error;
  if (device == 0) {
    first_error = SDL_GetError();
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  }
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return tl::unexpected("Failed to open audio: " + first_error);
  }
  output->device_ = device;
  output->rate_ = have.freq;
  SDL_PauseAudioDevice(device, 0);
  return output;
}

AudioOutput::~AudioOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioOutput::report_device_removed() {
  if (removed_.exchange(true)) return;
  if (on_error_) on_error_("audio device removed");
}

void AudioOutput::callback(void* self, std::uint8_t* stream, int len) {
  auto* output = static_cast<AudioOutput*>(self);
  output->mix(reinterpret_cast<float*>(stream), std::size_t(len) / (2 * sizeof(float)));
}

void AudioOutput::mix(float* out, std::size_t frames) {
  std::memset(out, 0, frames * 2 * sizeof(float));
  std::lock_guard lock(mutex_);
  const double device_rate = double(rate_);
  for (auto& [id, s] : sinks_) {
    if (s.paused || !s.clip || s.clip->channels == 0 || s.clip->sample_rate == 0) continue;
    const std::size_t c = s.clip->channels;
    const std::size_t clip_frames = s.clip->samples.size() / c;
    // Source frames per output frame: speed and the rate difference.
    const double step = double(s.speed) * double(s.clip->sample_rate) / device_rate;
    double frame = s.position / double(c);
    const auto* samples = s.clip->samples.data();
    for (std::size_t i = 0; i < frames; ++i) {
      const auto k = std::size_t(frame);
      if (k >= clip_frames) break;
      const float w = float(frame - double(k));
      const std::size_t k1 = k + 1 < clip_frames ? k + 1 : k;
      const std::size_t right = c >= 2 ? 1 : 0;
      const float l = (1.0f - w) * float(samples[k * c]) + w * float(samples[k1 * c]);
      const float r = (1.0f - w) * float(samples[k * c + right]) + w * float(samples[k1 * c + right]);
      out[2 * i] += s.volume * l / 32768.0f;
      out[2 * i + 1] += s.volume * r / 32768.0f;
      frame += step;
    }
    s.position = frame * double(c);
  }
}

Sink AudioOutput::create_sink() {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_sink_++;
  sinks_[id];
  return Sink(shared_from_this(), id);
}

Sink::~Sink() { stop(); }

void Sink::stop() {
  if (!output_) return;
  {
    std::lock_guard lock(output_->mutex_);
    output_->sinks_.erase(id_);
  }
  output_.reset();
}

template <class F>
void Sink::edit(F&& f) {
  if (!output_) return;
  std::lock_guard lock(output_->mutex_);
  if (const auto it = output_->sinks_.find(id_); it != output_->sinks_.end()) f(it->second);
}

void Sink::append(CachedAudioData clip, std::size_t position) {
  edit([&](AudioOutput::SinkState& s) {
    s.clip = std::move(clip);
    s.position = double(position);
  });
}
void Sink::set_paused(bool paused) {
  edit([&](AudioOutput::SinkState& s) { s.paused = paused; });
}
void Sink::set_volume(float volume) {
  edit([&](AudioOutput::SinkState& s) { s.volume = volume; });
}
void Sink::set_speed(float speed) {
  edit([&](AudioOutput::SinkState& s) { s.speed = speed; });
}

bool Sink::is_paused() const {
  if (!output_) return true;
  std::lock_guard lock(output_->mutex_);
  const auto it = output_->sinks_.find(id_);
  return it == output_->sinks_.end() || it->second.paused;
}

float Sink::volume() const {
  if (!output_) return 0.0f;
  std::lock_guard lock(output_->mutex_);
  const auto it = output_->sinks_.find(id_);
  return it == output_->sinks_.end() ? 0.0f : it->second.volume;
}

float Sink::speed() const {
  if (!output_) return 0.0f;
  std::lock_guard lock(output_->mutex_);
  const auto it = output_->sinks_.find(id_);
  return it == output_->sinks_.end() ? 0.0f : it->second.speed;
}

std::optional<double> Sink::total_duration() const {
  if (!output_) return std::nullopt;
  std::lock_guard lock(output_->mutex_);
  const auto it = output_->sinks_.find(id_);
  if (it == output_->sinks_.end() || !it->second.clip) return std::nullopt;
  const auto& clip = *it->second.clip;
  if (clip.channels == 0 || clip.sample_rate == 0) return std::nullopt;
  return double(clip.samples.size() / clip.channels) / double(clip.sample_rate);
}

std::optional<double> Sink::position() const {
  if (!output_) return std::nullopt;
  std::lock_guard lock(output_->mutex_);
  const auto it = output_->sinks_.find(id_);
  if (it == output_->sinks_.end() || !it->second.clip) return std::nullopt;
  return it->second.position;
}

}  // namespace quorble::audio
