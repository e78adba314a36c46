/*
 * Finds the temporary folder and creates empty files in it under random names. CreateTempFile lets
 * an exclusive open claim each name and draws another when the open fails, for whatever reason, up
 * to 100 times.
 */
#include "platform/TempFile.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    // CreateTempFile appends the name directly, so "/var/tmp" must become "/var/tmp/".
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string CreateTempFile() {
    static std::mt19937 rng{std::random_device{}()};
    std::string folder = TempFolder();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The mask leaves one to five hex digits, unpadded: 0x2A gives "~kt2A.tmp".
        std::snprintf(name, sizeof name, "~kt%X.tmp", unsigned(rng() & 0xFFFFF));
        std::string path = folder + name;
        // O_EXCL makes the name ours or fails: no race with another process.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
    }
    return std::string();
}
