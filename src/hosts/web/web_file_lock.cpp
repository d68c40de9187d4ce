// A file lock in the page is a lock shared by the browser's tabs.
//
// The score files and the run count are guarded by flock(2), as between two programs that
// play in one folder; the browser's own flock grants every lock at once. The page's build
// links every call of flock to this one instead (--wrap=flock), which asks the page's storage
// (storage.js): for a file of the data folder it takes the tabs' lock and loads the folder
// again from the browser's storage, and closing the file stores the folder and gives the lock
// back. The program sleeps meanwhile and the browser goes on.
#include <emscripten.h>
#include <sys/file.h>

#include <cerrno>

namespace {

// 0: locked; 1: another tab holds the lock and LOCK_NB was asked.
EM_ASYNC_JS(int, molvek_lock_file, (int descriptor, int operation),
            { return await Module.molvekStorage.lock(descriptor, operation); });

}  // namespace

extern "C" int __wrap_flock(int descriptor, int operation) {
  if (molvek_lock_file(descriptor, operation) == 0) return 0;
  errno = EWOULDBLOCK;
  return -1;
}
