// Removing a large file costs the remover the freeing of all its blocks and
// cached pages: tens of milliseconds for a 50 MB file on ext4. The client
// removes such files while the user waits: the old message file before the
// new one is written, and each cipher stage's input once the next stage has
// its result. Here the name goes at once, exactly as with unlink, and the
// freeing runs on a worker thread beside the caller's work: a handle kept on
// the file across the unlink is closed by the worker, and that last close is
// where the kernel frees the file.
#pragma once

#include <string>

namespace zuv {

// unlink(2) of a native path, with the freeing of the file left to the
// worker: 0, or -1 with errno set as unlink sets it.
int unlinkReleasingLater(const std::string& nativePath);

// Returns once every file handed to the worker so far has been freed.
void waitForFileReleases();

}  // namespace zuv
