// What the window needs of X itself, beside SDL: one error that must not end the program,
// and the connection that a wait watches. libX11 is the one SDL loads at run time; nothing
// here links it.
#pragma once

struct SDL_Window;

namespace molvek {

struct SdlLibrary;

// SDL 2.26 wakes an event wait by sending an event to its window over a second connection
// to the X server. A server under load can take that request only after the window is
// destroyed at the end of the run; the BadWindow error then comes back as SDL closes its
// connections, and Xlib's default handler would end the program with exit code 1 just as it
// was ending with its own code. Installs, before SDL opens the display, a handler that lets
// exactly that error pass and treats every other one as Xlib does (message, exit code 1).
// Does nothing where libX11 is not installed.
void TolerateLateWakeUpErrors();

// The descriptor of the window's connection to the X server, readable when the server has
// sent something; -1 when the window is not on X.
int X11ConnectionFd(const SdlLibrary& sdl, SDL_Window* window);

}  // namespace molvek
