// Runs saved inputs through the fuzz target it is linked with, without
// libFuzzer, so that ctest replays the seed corpus and every saved crash file
// in each build (under the sanitizers in the sanitizer build).
//   fuzz_replay_TARGET PATH...   a folder stands for every file inside it
// A folder that does not exist is skipped (no crash has been saved yet), but a
// run that finds no input at all fails, so a moved corpus cannot pass unseen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

bool Replay(const fs::path& file) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    // Each input in a buffer of its exact size, as libFuzzer gives it, so a
    // read past the end is caught by the sanitizers.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (!in.read(reinterpret_cast<char*>(bytes.get()), std::streamsize(size))) return false;
    LLVMFuzzerTestOneInput(bytes.get(), size_t(size));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& e : fs::directory_iterator(arg, ec))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (fs::exists(arg, ec)) {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "no input found\n");
        return 1;
    }
    std::sort(files.begin(), files.end());
    int failed = 0;
    for (const fs::path& f : files) {
        // Named before it runs: a crash then shows which input caused it.
        std::printf("%s\n", f.c_str());
        std::fflush(stdout);
        if (!Replay(f)) ++failed;
    }
    std::printf("replayed %zu inputs\n", files.size() - size_t(failed));
    return failed ? 1 : 0;
}
