/*
 * Swaps Xlib's error handler for one that ignores a single late failure and ends the program on
 * the rest.
 */
#include "platform/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>

namespace molvek {

namespace {

int HandleXError(Display* display, XErrorEvent* error) {
  // Both codes must match, so BadWindow from another kind of request still ends the program.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "molvek: X error: %s (request %d, resource 0x%lx)\n", text,
               error->request_code, error->resourceid);
  std::exit(1);
}

}  // namespace

void TolerateLateWakeUpErrors() { XSetErrorHandler(HandleXError); }

}  // namespace molvek
