// The tests built for node run with the browser file system's mask, which takes every
// permission away from a created file; they run with an ordinary desktop session's instead,
// as the page itself does.
#include <sys/stat.h>

namespace {

struct DesktopUmask {
  DesktopUmask() { ::umask(022); }
} const desktop_umask;

}  // namespace
