// Runs a fuzz target's entry point once on every file of the given folders (or files), the way
// libFuzzer replays a corpus, so that a test build checks the corpus and every reproducer under
// the sanitizers without libFuzzer itself. A folder that is missing or holds no file fails:
// a replay of nothing must not pass.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    size_t total = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<fs::path> files;
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i], error)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else if (fs::is_regular_file(argv[i], error)) {
            files.emplace_back(argv[i]);
        }
        if (files.empty()) {
            std::fprintf(stderr, "replay: nothing to replay in %s\n", argv[i]);
            return 1;
        }
        std::vector<uint8_t> bytes;
        for (const auto& file : files) {
            if (!ReadWhole(file, bytes)) {
                std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
                return 1;
            }
            // An empty vector's data() may be null; libFuzzer hands a valid pointer.
            const uint8_t none = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
        }
        std::printf("replay: %zu inputs from %s\n", files.size(), argv[i]);
        total += files.size();
    }
    std::printf("replay: %zu inputs in all\n", total);
    return 0;
}
