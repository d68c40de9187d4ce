/*
 * Replaces Xlib's process-wide error handler so that a BadWindow answer to an XSendEvent request
 * is ignored while other X errors still end the program, and finds the descriptor of a window's X
 * connection for polling.
 */
#include "hosts/window/x11_errors.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "hosts/sdl/sdl_library.h"

namespace molvek {

namespace {

using GetErrorText = int (*)(Display*, int, char*, int);
using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

GetErrorText get_error_text = nullptr;

int HandleXError(Display* display, XErrorEvent* error) {
  // Xlib ignores the value returned; returning at all lets the program go on.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  char text[256] = "";
  if (get_error_text != nullptr) get_error_text(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "molvek: X error: %s (request %d, resource 0x%lx)\n", text,
               error->request_code, error->resourceid);
  std::exit(1);
}

}  // namespace

void TolerateLateWakeUpErrors() {
  // The same library SDL opens by this name, so the handler is the one its connections use.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;
  // Looked up before the handler is installed, so the first error can already be described; the
  // library stays open because both pointers lead into it.
  get_error_text = reinterpret_cast<GetErrorText>(dlsym(x11, "XGetErrorText"));
  const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
  if (set_handler != nullptr) set_handler(HandleXError);
}

int X11ConnectionFd(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version to know the struct's layout, so it must be filled in before the call.
  SDL_VERSION(&info.version);
  if (sdl.SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return -1;
  }
  return ConnectionNumber(info.info.x11.display);
}

}  // namespace molvek
