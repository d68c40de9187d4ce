/*
 * Opens the SDL2 library at run time and looks up each function by name, all or nothing: the first
 * failure leaves an error text instead of a usable table. LoadSdl does this once and answers later
 * calls from the kept result.
 */
#include "hosts/sdl/sdl_library.h"

#include <dlfcn.h>

namespace molvek {

namespace {

struct Loaded {
  SdlLibrary functions;
  bool ok = false;
  std::string error;
};

Loaded Load() {
  Loaded loaded;
  // Never closed: SDL keeps threads and handlers of its own while the process runs.
  void* handle = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    loaded.error = std::string("cannot load SDL2 (") + (why != nullptr ? why : kSdlLibraryName) +
                   "); install Debian's libsdl2-2.0-0 package";
    return loaded;
  }
  SdlLibrary& sdl = loaded.functions;
// One name serves as both table member and symbol string. The return inside the macro leaves Load
// itself, with ok still false.
#define MOLVEK_SDL_LOOKUP(name)                                                  \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(handle, #name));         \
  if (sdl.name == nullptr) {                                                     \
    loaded.error = std::string("the SDL2 library found lacks ") + #name +        \
                   "; install Debian's libsdl2-2.0-0 package (2.0.18 or later)"; \
    return loaded;                                                               \
  }
  MOLVEK_SDL_FUNCTIONS(MOLVEK_SDL_LOOKUP)
  MOLVEK_SDL_LOOKUP(SDL_GetWindowWMInfo)
#undef MOLVEK_SDL_LOOKUP
  loaded.ok = true;
  return loaded;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string& error) {
  // Initialized by the first call only, so a failed load is not tried again.
  static const Loaded loaded = Load();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace molvek
