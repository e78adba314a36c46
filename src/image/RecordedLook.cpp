/*
 * Keeps two process-wide on/off choices in atomics, both on until set, and hands them back
 * together as one struct.
 */
#include "image/RecordedLook.h"

#include <atomic>

namespace {

std::atomic<bool> g_orientation{true};
std::atomic<bool> g_colorProfile{true};

} // namespace

void SetRecordedLookUse(RecordedLookUse use) {
    g_orientation = use.orientation;
    g_colorProfile = use.colorProfile;
}

RecordedLookUse GetRecordedLookUse() {
    return RecordedLookUse{g_orientation.load(), g_colorProfile.load()};
}
