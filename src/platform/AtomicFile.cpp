#include "platform/AtomicFile.h"

#include "platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names of files this process made for atomic writes and has not yet renamed
// or removed, readable from a signal handler: a slot's name is only looked
// at while its state says it is complete. Every member has an initialiser so
// that the table is constant-initialised: a run-time constructor would touch
// all of its pages at start-up, a cost each short converter run pays.
enum SlotState : int { kFree, kFilling, kPending };
struct PendingSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
constexpr int kPendingSlots = 128;
PendingSlot g_pending[kPendingSlots];

// The slot holding `path`, or -1 when every slot is taken (the name is then
// only left behind if a signal comes before it is renamed).
int RegisterPending(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kPendingSlots; ++i) {
        int expected = kFree;
        if (!g_pending[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
        g_pending[i].state.store(kPending);
        return i;
    }
    return -1;
}

void UnregisterPending(int slot) {
    if (slot >= 0) g_pending[slot].state.store(kFree);
}

extern "C" void RemovePendingAndDie(int signal) {
    const int saved = errno;
    for (PendingSlot& slot : g_pending)
        if (slot.state.load() == kPending) ::unlink(slot.path);
    errno = saved;
    // Ends the process as the signal would have, so its parent sees why.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Permissions the new file should carry: those of the file it replaces, or
// what a plain fopen would have given under the current umask.
mode_t TargetMode(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A short hidden name in `folder`, so that the final rename never crosses a
// file system and the target's own name may use the whole name length.
std::string StandInName(const std::string& folder) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    char name[24];
    std::snprintf(name, sizeof name, ".~kt%08X", unsigned(rng()));
    return folder + name;
}

// Makes `make(name)` succeed for a new registered stand-in name of `folder`;
// false, with nothing registered, when it fails for another reason than a
// name already taken.
template <typename Make>
bool WithStandIn(const std::string& folder, std::string* name, int* slot, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = StandInName(folder);
        *slot = RegisterPending(*name);
        if (make(*name)) return true;
        const int error = errno;
        UnregisterPending(*slot);
        *slot = -1;
        errno = error;
        if (error != EEXIST) break;
    }
    name->clear();
    return false;
}

std::string ProcFdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

bool BeginAtomicFile(const char* targetPath, AtomicFile* out) {
    errno = EINVAL;
    if (!targetPath || !*targetPath || !out) return false;
    std::string target = targetPath;
    std::string folder = GetFolderPart(target);
    errno = EISDIR;
    if (target.size() == folder.size()) return false;
    const mode_t mode = TargetMode(target);
    // An unnamed file leaves nothing behind, whatever ends the process.
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0)
        fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    std::string temp;
    int slot = -1;
    if (fd < 0) {
        if (!WithStandIn(folder, &temp, &slot, [&](const std::string& name) {
                fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                return fd >= 0;
            }))
            return false;
    }
    ::fchmod(fd, mode);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int error = errno;
        ::close(fd);
        if (!temp.empty()) {
            ::unlink(temp.c_str());
            UnregisterPending(slot);
        }
        errno = error;
        return false;
    }
    out->file = f;
    out->tempPath = temp;
    out->pendingSlot = slot;
    out->targetPath = target;
    return true;
}

bool CommitAtomicFile(AtomicFile* af) {
    errno = EINVAL;
    if (!af->file) return false;
    int error = 0; // the first failure's
    const auto failed = [&error] {
        if (!error) error = errno;
        return false;
    };
    bool ok = (std::fflush(af->file) == 0 && ::fsync(::fileno(af->file)) == 0) || failed();
    if (ok && af->tempPath.empty()) {
        // Linked straight in when the target does not exist yet; else linked
        // under a stand-in name that then replaces the target in one step.
        const std::string self = ProcFdPath(::fileno(af->file));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, af->targetPath.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            ok = (errno == EEXIST &&
                  WithStandIn(GetFolderPart(af->targetPath), &af->tempPath, &af->pendingSlot,
                              [&](const std::string& name) {
                                  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
                                                  AT_SYMLINK_FOLLOW) == 0;
                              })) ||
                 failed();
        }
    }
    ok = (std::fclose(af->file) == 0 || failed()) && ok;
    af->file = nullptr;
    if (!af->tempPath.empty()) {
        if (ok) ok = ::rename(af->tempPath.c_str(), af->targetPath.c_str()) == 0 || failed();
        if (!ok) ::unlink(af->tempPath.c_str());
        UnregisterPending(af->pendingSlot);
        af->pendingSlot = -1;
    }
    if (!ok) errno = error;
    return ok;
}

void AbandonAtomicFile(AtomicFile* af) {
    if (af->file) std::fclose(af->file);
    af->file = nullptr;
    if (!af->tempPath.empty()) {
        ::unlink(af->tempPath.c_str());
        UnregisterPending(af->pendingSlot);
        af->pendingSlot = -1;
    }
}

bool WriteAtomicFile(const char* targetPath, const void* data, size_t size) {
    AtomicFile af;
    if (!BeginAtomicFile(targetPath, &af)) return false;
    if (size && std::fwrite(data, 1, size, af.file) != size) {
        const int error = errno;
        AbandonAtomicFile(&af);
        errno = error;
        return false;
    }
    return CommitAtomicFile(&af);
}

void RemovePendingAtomicFilesOnSignal() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = RemovePendingAndDie;
        sigemptyset(&act.sa_mask);
        for (int other : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&act.sa_mask, other);
        ::sigaction(signal, &act, nullptr);
    }
}
