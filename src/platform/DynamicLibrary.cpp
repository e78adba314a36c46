/*
 * Loads plug-ins through dlopen, but only after reading the file's ELF headers and comparing them
 * with its real size and this process's own architecture. DynLibOpen gives up as soon as
 * SharedObjectProblem returns any text; that function owns the descriptor and lends it to
 * HeaderProblem. The handle DynLibOpen returns then serves the symbol, path and close calls, which
 * accept null as well.
 */
#include "platform/DynamicLibrary.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, void* to, size_t size, uint64_t offset) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        // pread may deliver less than asked, so pointer, remainder and offset move on together;
        // end of file (0) fails just like an error.
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n <= 0) return false;
        p += n, size -= size_t(n), offset += uint64_t(n);
    }
    return true;
}

// Whether [offset, offset + count * each) lies within a file of `size` bytes.
bool Within(uint64_t offset, uint64_t count, uint64_t each, uint64_t size) {
    // Dividing first keeps the sum below from wrapping on damaged headers. Ten entries of 56 bytes
    // at offset 64 end at 624, so a 624-byte file passes and a 623-byte one fails.
    if (each && count > (UINT64_MAX - offset) / each) return false;
    return offset + count * each <= size;
}

// The architecture this program runs as, from its own ELF header.
uint16_t OwnMachine() {
    static const uint16_t machine = [] {
        Ehdr own{};
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // A short read may already have filled e_machine; EM_NONE makes HeaderProblem refuse
            // libraries built for a real machine.
            if (!ReadAt(fd, &own, sizeof own, 0)) own.e_machine = EM_NONE;
            ::close(fd);
        }
        return uint16_t(own.e_machine);
    }();
    return machine;
}

std::string HeaderProblem(int fd, uint64_t size) {
    Ehdr h;
    if (size < sizeof h || !ReadAt(fd, &h, sizeof h, 0) ||
        std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF shared object";
    const unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    const unsigned char ownData =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    if (h.e_ident[EI_CLASS] != ownClass || h.e_ident[EI_DATA] != ownData ||
        h.e_ident[EI_VERSION] != EV_CURRENT || h.e_type != ET_DYN || h.e_machine != OwnMachine())
        return "a shared object of another kind of machine";
    // PN_XNUM says the true count is stored elsewhere, so e_phnum could not bound the loop below,
    // which also relies on entries being exactly sizeof(Phdr) apart.
    if (h.e_phentsize != sizeof(Phdr) || h.e_phnum == 0 || h.e_phnum == PN_XNUM ||
        !Within(h.e_phoff, h.e_phnum, sizeof(Phdr), size))
        return "its program headers are damaged or cut off";
    // An offset of 0 means there is no section table, which is acceptable.
    if (h.e_shoff && !Within(h.e_shoff, h.e_shnum, h.e_shentsize, size))
        return "cut short: its section table lies past the end";
    for (unsigned i = 0; i < h.e_phnum; ++i) {
        Phdr ph;
        if (!ReadAt(fd, &ph, sizeof ph, h.e_phoff + uint64_t(i) * sizeof ph))
            return "its program headers cannot be read";
        // Checks p_filesz, not p_memsz: the part of a segment beyond its file bytes is zero-filled
        // memory.
        if (ph.p_type == PT_LOAD && !Within(ph.p_offset, 1, ph.p_filesz, size))
            return "cut short: a loadable segment lies past the end";
    }
    return "";
}

} // namespace

std::string SharedObjectProblem(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer before fstat can reject
    // it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot be opened";
    struct stat st;
    std::string problem;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        problem = "not a regular file";
    else
        problem = HeaderProblem(fd, uint64_t(st.st_size));
    ::close(fd);
    return problem;
}

HMODULE DynLibOpen(const std::string& path) {
    if (path.empty() || !SharedObjectProblem(path).empty()) return nullptr;
    // dlopen searches the library path for names without a '/'.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // Plug-ins stay mapped after DynLibClose: libraries they pull in (HEIF's
    // codecs among them) keep global state that unloading would strand, and
    // a closed plug-in is never reopened in the same run.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* DynLibSymbol(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

std::string DynLibPath(HMODULE module) {
    if (!module) return "";
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return "";
    char full[PATH_MAX];
    // When the path cannot be resolved, the loader's own name for the module is returned, which
    // may be relative.
    if (!realpath(map->l_name, full)) return map->l_name;
    return full;
}

void DynLibClose(HMODULE module) {
    if (module) dlclose(module);
}
