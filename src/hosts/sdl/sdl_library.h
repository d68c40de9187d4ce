// SDL2, loaded when the window or the sound is first asked for. The program is not linked
// with SDL: a game in the terminal without sound maps neither SDL nor the desktop libraries
// it brings (X11, Wayland, PulseAudio, ALSA, D-Bus). SDL's headers give the types and
// constants; every function used is reached through the one table below.
#pragma once

#include <SDL2/SDL.h>

#include <string>

struct SDL_SysWMinfo;

namespace molvek {

// The functions of SDL the window and the sound use, each under its own name.
#define MOLVEK_SDL_FUNCTIONS(X)         \
  X(SDL_GetError)                       \
  X(SDL_SetHint)                        \
  X(SDL_InitSubSystem)                  \
  X(SDL_QuitSubSystem)                  \
  X(SDL_WasInit)                        \
  X(SDL_Quit)                           \
  X(SDL_LogGetOutputFunction)           \
  X(SDL_LogSetOutputFunction)           \
  X(SDL_OpenAudioDevice)                \
  X(SDL_PauseAudioDevice)               \
  X(SDL_QueueAudio)                     \
  X(SDL_GetQueuedAudioSize)             \
  X(SDL_ClearQueuedAudio)               \
  X(SDL_CloseAudioDevice)               \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_GetDisplayUsableBounds)         \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyWindow)                  \
  X(SDL_GetWindowID)                    \
  X(SDL_GetWindowSize)                  \
  X(SDL_SetWindowTitle)                 \
  X(SDL_SetWindowMinimumSize)           \
  X(SDL_SetWindowIcon)                  \
  X(SDL_HideWindow)                     \
  X(SDL_GetWindowSurface)               \
  X(SDL_UpdateWindowSurfaceRects)       \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_FreeSurface)                    \
  X(SDL_FillRect)                       \
  X(SDL_ConvertPixels)                  \
  X(SDL_ShowCursor)                     \
  X(SDL_StartTextInput)                 \
  X(SDL_StopTextInput)                  \
  X(SDL_GetModState)                    \
  X(SDL_PumpEvents)                     \
  X(SDL_PeepEvents)                     \
  X(SDL_WaitEventTimeout)

struct SdlLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is a name, not an expression.
#define MOLVEK_SDL_MEMBER(name) decltype(&::name) name = nullptr;
  MOLVEK_SDL_FUNCTIONS(MOLVEK_SDL_MEMBER)
#undef MOLVEK_SDL_MEMBER
  // Declared by SDL_syswm.h, which brings the window systems' own headers along; only the
  // code that talks to the window system includes it.
  SDL_bool (*SDL_GetWindowWMInfo)(SDL_Window* window, struct SDL_SysWMinfo* info) = nullptr;
};

// The soname Debian's libsdl2-2.0-0 package ships.
inline constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

// SDL's functions, loaded on the first call and kept for the rest of the process; null when
// the library is not installed or lacks a function, with the reason in `error` (each call
// gives the same answer).
const SdlLibrary* LoadSdl(std::string& error);

}  // namespace molvek
