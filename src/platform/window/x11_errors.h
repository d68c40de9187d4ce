// One X error that must not end the program.
#pragma once

namespace molvek {

// SDL 2.26 wakes an event wait by sending an event to its window over a second connection
// to the X server. A server under load can take that request only after the window is
// destroyed at the end of the run; the BadWindow error then comes back as SDL closes its
// connections, and Xlib's default handler would end the program with exit code 1 just as it
// was ending with its own code. Installs, before SDL opens the display, a handler that lets
// exactly that error pass and treats every other one as Xlib does (message, exit code 1).
void TolerateLateWakeUpErrors();

}  // namespace molvek
