// Running a batch's outputs on several threads within a memory bound: each
// picture is read once and shared, read-only, by the conversions of its
// outputs, and no more pictures are held than there are workers. Writing,
// which mostly waits for the disk to confirm, goes on beside the
// conversions on threads of its own.
#pragma once

#include "image/DibPtr.h"

#include <functional>
#include <string>
#include <vector>

struct BatchJobCalls {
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

// `outputsOf[p]` outputs belong to picture p, numbered picture by picture
// (picture 0's first). Runs them on `workers` threads and returns when all
// are done. A worker converts an output of a picture already read whenever
// there is one, else reads the next picture while fewer than `workers` are
// held.
void RunBatchJobs(const std::vector<int>& outputsOf, int workers, const BatchJobCalls& calls);
