// libimagequant opens an OpenMP parallel region for each small step of its
// work: about 13,000 of them in one fit at phone sizes. Fitting runs it on one
// thread (a team of one costs less processor time than two at these sizes),
// but libgomp still sets up a team for each region and ends it with a futex
// system call whether or not anybody waits: 1.6 µs a region here, a quarter of
// a fit's processor time. Every program that links the core therefore carries
// the compiler's region entry itself and exports it, so that the library,
// loaded later, binds to it: a region that would get one thread runs its body
// straight on the calling thread, as OpenMP lets code outside any region run
// (its loops and barriers see a single thread, the same work in the same
// order, so the same results); any other region goes on to libgomp's own.
#include <dlfcn.h>

namespace {

using RegionEntry = void (*)(void (*body)(void*), void* data, unsigned threads, unsigned flags);
using MaxThreads = int (*)();

struct OpenMpRuntime {
    RegionEntry parallel = nullptr;
    MaxThreads maxThreads = nullptr;
};

// libgomp as whoever opened a region loaded it (never loaded by this file).
const OpenMpRuntime& Runtime() {
    static const OpenMpRuntime runtime = [] {
        OpenMpRuntime r;
        if (void* gomp = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD)) {
            r.parallel = reinterpret_cast<RegionEntry>(::dlsym(gomp, "GOMP_parallel"));
            r.maxThreads = reinterpret_cast<MaxThreads>(::dlsym(gomp, "omp_get_max_threads"));
        }
        return r;
    }();
    return runtime;
}

} // namespace

// The entry GCC compiles `#pragma omp parallel` to; `threads` is the
// num_threads clause's value (1 when an if clause is false), 0 when none.
extern "C" void GOMP_parallel(void (*body)(void*), void* data, unsigned threads, unsigned flags) {
    const OpenMpRuntime& runtime = Runtime();
    const bool one = threads == 1 || !runtime.parallel ||
                     (threads == 0 && runtime.maxThreads && runtime.maxThreads() == 1);
    if (one)
        body(data);
    else
        runtime.parallel(body, data, threads, flags);
}
