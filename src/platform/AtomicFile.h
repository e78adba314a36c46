// Writing a file so that it appears complete or not at all: the bytes go to
// a new file in the target's folder that has no name while it is written
// (O_TMPFILE) and is linked in as the target once everything was written and
// flushed. Where the file system has no unnamed files, a short hidden name
// ".~kt<hex>" stands in, renamed over the target at the end.
#pragma once

#include <cstdio>
#include <string>

struct AtomicFile {
    std::FILE* file = nullptr; // owned until Commit or Abandon
    std::string tempPath;      // the stand-in name; "" while the file has none
    std::string targetPath;
    int pendingSlot = -1; // where the stand-in name is kept for a signal handler
};

// Every call that fails leaves in errno why: the first system call that
// failed, not the clean-up after it.

// Opens the new file for binary writing; false when none can be made (a
// missing or read-only folder, for instance).
bool BeginAtomicFile(const char* targetPath, AtomicFile* out);
// Flushes the file, puts it in place of the target and closes it. On any
// failure the new file is removed and the target left as it was.
bool CommitAtomicFile(AtomicFile* af);
// Closes and removes the new file; the target is untouched.
void AbandonAtomicFile(AtomicFile* af);

// Begin, write `size` bytes, commit: true only when all of it is in place.
bool WriteAtomicFile(const char* targetPath, const void* data, size_t size);

// Makes SIGINT, SIGTERM and SIGHUP remove the named files that atomic writes
// of this process have pending before the process ends as the signal asks.
// Signals that are ignored stay ignored. Call it once, early.
void RemovePendingAtomicFilesOnSignal();
