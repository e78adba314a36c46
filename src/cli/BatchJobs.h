// Running a batch's outputs on several threads within a memory bound: each
// picture is read once and shared, read-only, by the conversions of its
// outputs; no more pictures are held than there are workers, and their
// decoded bytes stay within a budget. Writing, which mostly waits for the
// disk to confirm, goes on beside the conversions on threads of its own.
#pragma once

#include "image/DibPtr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BatchJobCalls {
    // The bytes picture p will take once read, as far as its header tells
    // without decoding it; 0 when it does not tell. May be empty: all 0.
    std::function<uint64_t(int picture)> size;
    // Reads picture p; null with the error text when it cannot be read.
    std::function<DibPtr(int picture, std::string* error)> read;
    // Makes output o from its picture, which is only read. Returns the error
    // text, "" on success. Called on several threads at once.
    std::function<std::string(int output, HDIB picture)> convert;
    // Writes output o after its conversion succeeded; the error text or "".
    // Called on several threads at once. May be empty: convert then writes.
    std::function<std::string(int output)> write;
    // After each output, one call at a time, in the order they finish, with
    // the error of the step that failed, the read's when `unread`.
    std::function<void(int output, const std::string& error, bool unread)> done;
};

// What the scheduler counted of the pictures held (read, or being read).
struct BatchMemory {
    uint64_t mostBytes = 0; // the most bytes counted at once
    int mostHeld = 0;       // the most pictures at once
};

// `outputsOf[p]` outputs belong to picture p, numbered picture by picture
// (picture 0's first). Runs them on `workers` threads and returns when all
// are done. A worker converts an output of a picture already read whenever
// there is one, else reads the next picture while fewer than `workers` are
// held and their bytes with the next one's size stay within `budget`. A
// picture being read counts with its size, and once read with the bytes of
// its block. One picture alone is always read, however large.
BatchMemory RunBatchJobs(const std::vector<int>& outputsOf, int workers, uint64_t budget,
                         const BatchJobCalls& calls);
