// Writing a file so that it appears complete or not at all: the bytes go to
// a new temporary file in the target's folder, which replaces the target by a
// rename only once everything was written and flushed.
#pragma once

#include <cstdio>
#include <string>

struct AtomicFile {
    std::FILE* file = nullptr; // owned until Commit or Abandon
    std::string tempPath;
    std::string targetPath;
};

// Opens the temporary file for binary writing; false when none can be made
// (a missing or read-only folder, for instance).
bool BeginAtomicFile(const char* targetPath, AtomicFile* out);
// Flushes and closes the temporary file and renames it over the target. On
// any failure the temporary file is removed and the target left as it was.
bool CommitAtomicFile(AtomicFile* af);
// Closes and removes the temporary file; the target is untouched.
void AbandonAtomicFile(AtomicFile* af);

// Begin, write `size` bytes, commit: true only when all of it is in place.
bool WriteAtomicFile(const char* targetPath, const void* data, size_t size);
