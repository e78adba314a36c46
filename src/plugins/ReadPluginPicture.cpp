#include "image/ReadPicture.h"

// No plug-in host yet: nothing beyond the built-in formats can be read.
HDIB ReadPluginPicture(const char*) {
    return nullptr;
}
