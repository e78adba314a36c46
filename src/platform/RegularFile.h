// Opening a file that the program only reads, such as a picture or a
// password file, named by someone else.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` for binary reading when it is a regular file; null otherwise
// (missing, unreadable, a folder, a FIFO, a device or a socket). The open
// itself never waits: a FIFO without a writer would block a plain fopen
// forever. The caller closes the stream.
std::FILE* OpenRegularFile(const char* path);
