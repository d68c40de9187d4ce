#include "hosts/audio/speaker_audio.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "hosts/sdl/sdl_library.h"

namespace molvek {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr uint16_t kDeviceBufferSamples = 512;  // about 11 ms at 48 kHz
// Sound built without an Off is handed over once it reaches a second's worth.
constexpr size_t kMaxPendingSamples = SpeakerAudio::kSampleRate;

// libasound reports a missing card with its own lines on stderr, which would scar the text
// screen; this handler drops them. Its type is libasound's snd_lib_error_handler_t.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreSdlLog(void*, int, SDL_LogPriority, const char*) {}

// Loads libasound (if the system has it) and silences it before SDL gets to it; SDL loads
// the same library later and shares its handler. Returns the handle to keep it loaded.
void* SilenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return nullptr;
  auto set_handler =
      reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(IgnoreAlsaError);
  return alsa;
}

// While alive, stderr goes nowhere: other sound libraries SDL may load (PulseAudio,
// PipeWire) can also complain on stderr while a device is looked for.
class StderrSilenced {
 public:
  StderrSilenced() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrSilenced() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_ = -1;
};

// While alive, the calling thread takes no signals, so the threads SDL starts meanwhile
// inherit a full mask: a signal for the program always reaches its main thread.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

struct SpeakerAudio::Device {
  // An open, playing device, or null when there is none to be had.
  static std::unique_ptr<Device> Open() {
    // Without SDL the game plays silently, as without a sound card.
    std::string error;
    const SdlLibrary* sdl = LoadSdl(error);
    if (sdl == nullptr) return nullptr;
    SignalsBlocked signals_blocked;
    StderrSilenced stderr_silenced;
    auto device = std::unique_ptr<Device>(new Device(*sdl));
    device->alsa_ = SilenceAlsa();
    sdl->SDL_LogGetOutputFunction(&device->previous_log_, &device->previous_log_data_);
    sdl->SDL_LogSetOutputFunction(IgnoreSdlLog, nullptr);
    // The terminal machine handles the signals; SDL must not take them over.
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "molvek");

    if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    device->audio_initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBufferSamples;
    SDL_AudioSpec have{};
    // Any other format the device needs is converted by SDL; only its buffer size may
    // differ from ours.
    device->id = sdl->SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device->id == 0) return nullptr;
    device->buffer_ns = int64_t{have.samples} * kNanosecondsPerSecond / have.freq;
    sdl->SDL_PauseAudioDevice(device->id, 0);
    return device;
  }

  ~Device() {
    if (id != 0) {
      sdl_.SDL_ClearQueuedAudio(id);
      sdl_.SDL_CloseAudioDevice(id);
    }
    if (audio_initialised_) sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_.SDL_LogSetOutputFunction(previous_log_, previous_log_data_);
    if (alsa_ != nullptr) dlclose(alsa_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const SdlLibrary& sdl() const { return sdl_; }

  SDL_AudioDeviceID id = 0;
  int64_t buffer_ns = 0;

 private:
  explicit Device(const SdlLibrary& sdl) : sdl_(sdl) {}

  const SdlLibrary& sdl_;

  void* alsa_ = nullptr;
  bool audio_initialised_ = false;
  SDL_LogOutputFunction previous_log_ = nullptr;
  void* previous_log_data_ = nullptr;
};

SpeakerAudio::SpeakerAudio() = default;

SpeakerAudio::~SpeakerAudio() { Close(); }

int64_t SpeakerAudio::Now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SpeakerAudio::HasDevice() const { return device_ != nullptr; }

void SpeakerAudio::OpenOnce() {
  if (open_tried_) return;
  open_tried_ = true;
  device_ = Device::Open();
}

void SpeakerAudio::Tone(uint16_t hz) {
  OpenOnce();
  ++pending_steps_;
  if (!device_) return;
  wave_.AppendStep(hz, pending_);
  if (pending_.size() >= kMaxPendingSamples) QueuePending();
}

void SpeakerAudio::QueuePending() {
  if (pending_.empty()) return;
  device_->sdl().SDL_QueueAudio(device_->id, pending_.data(),
                                static_cast<Uint32>(pending_.size() * sizeof(pending_[0])));
  pending_.clear();
}

int64_t SpeakerAudio::OffOn(int64_t now_ns) {
  const int64_t heard_ns = Off();
  return now_ns + std::max<int64_t>(0, heard_ns - Now_ns());
}

int64_t SpeakerAudio::Off() {
  const int64_t now_ns = Now_ns();
  const int64_t steps = pending_steps_;
  pending_steps_ = 0;
  if (!device_) return now_ns + steps * kStep_ns;

  QueuePending();
  wave_.Restart();
  const int64_t queued_samples =
      device_->sdl().SDL_GetQueuedAudioSize(device_->id) / static_cast<int64_t>(sizeof(int16_t));
  if (steps == 0 && queued_samples == 0) return now_ns;
  // What is still queued, plus the device buffer the last of it may sit in.
  return now_ns + queued_samples * kNanosecondsPerSecond / kSampleRate + device_->buffer_ns;
}

void SpeakerAudio::Close() {
  device_.reset();
  open_tried_ = true;
  pending_.clear();
  pending_steps_ = 0;
  wave_.Restart();
}

}  // namespace molvek
