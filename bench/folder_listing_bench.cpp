// Listing one large folder for the tree, against a bare readdir() loop over the same folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DirectoryListing.h"
#include "FolderTree.h"
#include "InMemoryTreeModel.h"

namespace {

// Measures three ways of listing the same folder: bare readdir, ListDirectory, and filling an
// in-memory tree. Folder() creates the entries on its first call, which the benchmarks make before
// their timed loops, and later calls reuse them. All three report kFolders + kFiles items per
// iteration, so their rates can be compared per entry.
constexpr int kFolders = 5000;
constexpr int kFiles = 15000;

// 20,000 entries of mixed case, made once per run and removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pixmill-bench-XXXXXX").string();
        // mkdtemp writes the generated name over the six X characters, so it needs a modifiable
        // buffer. m_Path is set only on success; while it is empty the destructor removes nothing.
        if (mkdtemp(pattern.data()) == nullptr) return;
        m_Path = pattern;
        for (int i = 0; i < kFolders; ++i) {
            // Even numbers get a lower-case name and odd ones a capital: "folder 0", "Folder 1".
            std::filesystem::create_directory(
                m_Path / ((i % 2 ? "Folder " : "folder ") + std::to_string(i)));
        }
        for (int i = 0; i < kFiles; ++i) {
            // The unnamed stream creates an empty file and closes it at once, so the files do not
            // stay open. Every third name is lower-case: img_0, IMG_1, IMG_2, img_3.
            std::ofstream(m_Path / ((i % 3 ? "IMG_" : "img_") + std::to_string(i) + ".jpg"));
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
    }
    std::string Path() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

void BM_ReaddirNames(benchmark::State& state) {
    const std::string path = Folder().Path();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = opendir(path.c_str());
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * (kFolders + kFiles));
}

void BM_ListDirectory(benchmark::State& state) {
    const std::string path = Folder().Path();
    for (auto _ : state) {
        auto entries = platform::ListDirectory(path);
        benchmark::DoNotOptimize(entries->data());
    }
    state.SetItemsProcessed(state.iterations() * (kFolders + kFiles));
}

void BM_ListFolderChildrenInMemory(benchmark::State& state) {
    const std::string path = Folder().Path();
    for (auto _ : state) {
        // Each run fills a new tree, so items from earlier runs do not build up. Building and
        // destroying the tree is part of the measured time.
        folder_tree::InMemoryTreeModel tree;
        const folder_tree::TreeItem root = tree.InsertItem({}, path);
        benchmark::DoNotOptimize(folder_tree::ListFolderChildren(
            tree, root, path, folder_tree::ListingMode::FoldersThenFiles));
    }
    state.SetItemsProcessed(state.iterations() * (kFolders + kFiles));
}

}  // namespace

BENCHMARK(BM_ReaddirNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolderChildrenInMemory)->Unit(benchmark::kMillisecond);
