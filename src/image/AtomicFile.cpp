#include "image/AtomicFile.h"

#include "platform/Paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permissions the new file should carry: those of the file it replaces, or
// what a plain fopen would have given under the current umask.
mode_t TargetMode(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool BeginAtomicFile(const char* targetPath, AtomicFile* out) {
    if (!targetPath || !*targetPath || !out) return false;
    std::string target = targetPath;
    std::string folder = GetFolderPart(target);
    std::string name = target.substr(folder.size());
    if (name.empty()) return false;
    // A hidden name in the same folder, so the final rename never crosses a
    // file system and a crash leaves nothing that looks like the user's file.
    std::string temp = folder + ".~kt" + name + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, TargetMode(target));
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    out->file = f;
    out->tempPath = temp;
    out->targetPath = target;
    return true;
}

bool CommitAtomicFile(AtomicFile* af) {
    if (!af->file) return false;
    bool ok = std::fflush(af->file) == 0 && ::fsync(::fileno(af->file)) == 0;
    ok = std::fclose(af->file) == 0 && ok;
    af->file = nullptr;
    if (ok) ok = ::rename(af->tempPath.c_str(), af->targetPath.c_str()) == 0;
    if (!ok) ::unlink(af->tempPath.c_str());
    return ok;
}

void AbandonAtomicFile(AtomicFile* af) {
    if (af->file) std::fclose(af->file);
    af->file = nullptr;
    if (!af->tempPath.empty()) ::unlink(af->tempPath.c_str());
}

bool WriteAtomicFile(const char* targetPath, const void* data, size_t size) {
    AtomicFile af;
    if (!BeginAtomicFile(targetPath, &af)) return false;
    if (size && std::fwrite(data, 1, size, af.file) != size) {
        AbandonAtomicFile(&af);
        return false;
    }
    return CommitAtomicFile(&af);
}
