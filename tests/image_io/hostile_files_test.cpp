// Every file in data/hostile/ goes through detection and decoding as the program does it, and
// must end in a decoded bitmap or a PLTextException, with heap and time bounded by the result
// rather than by what the file claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLTextException.h"
#include "test_images.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXMILL_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PIXMILL_HAS_ASAN 1
#endif

#ifdef PIXMILL_HAS_ASAN
// The sanitizer runtime's allocator interface; gcc ships no header for it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace fs = std::filesystem;

namespace {

constexpr int64_t kHeapAllowance = int64_t{64} << 20;
constexpr uintmax_t kSmallFile = 1'000'000;
constexpr double kSmallFileSeconds = 1.0;

// Live heap bytes and their peak while a measurement runs. The sanitizer calls the hooks for
// every allocation of the process; the free hook runs while the block is still allocated, so
// its size can be asked for there.
class HeapMeter {
public:
    static bool Available() {
#ifdef PIXMILL_HAS_ASAN
        return true;
#else
        return false;
#endif
    }

    HeapMeter() {
#ifdef PIXMILL_HAS_ASAN
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
            return true;
        }();
        (void)installed;
#endif
        s_Live = 0;
        s_Peak = 0;
        s_Active = true;
    }
    ~HeapMeter() {
        s_Active = false;
    }
    HeapMeter(const HeapMeter&) = delete;
    HeapMeter& operator=(const HeapMeter&) = delete;

    // The most bytes allocated at one time since construction, beyond what was live then.
    int64_t Peak() const {
        return s_Peak;
    }

private:
#ifdef PIXMILL_HAS_ASAN
    static void OnMalloc(const volatile void*, size_t size) {
        if (!s_Active) return;
        const int64_t live = s_Live += static_cast<int64_t>(size);
        int64_t peak = s_Peak;
        while (live > peak && !s_Peak.compare_exchange_weak(peak, live)) {
        }
    }
    static void OnFree(const volatile void* p) {
        if (!s_Active || !p) return;
        s_Live -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
    }
#endif

    static inline std::atomic<bool> s_Active{false};
    static inline std::atomic<int64_t> s_Live{0};
    static inline std::atomic<int64_t> s_Peak{0};
};

std::vector<std::string> HostileFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(DataPath("hostile"))) {
        // The scripts that wrote the files live beside them.
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && extension != ".py" && extension != ".sh") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class HostileFile : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(HostileFile, FailsCleanlyWithinItsMemoryAndTime) {
    const std::string path = DataPath("hostile/" + GetParam());
    PLAnyBmp bmp;
    std::string outcome = "decoded";
    bool foreignException = false;
    int64_t peak = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        HeapMeter meter;
        try {
            PLAnyPicDecoder().DecodeFileInto(path, bmp);
        } catch (const PLTextException& e) {
            outcome = "code " + std::to_string(e.Code());
        } catch (const std::exception& e) {
            foreignException = true;
            outcome = std::string("foreign exception: ") + e.what();
        } catch (...) {
            foreignException = true;
            outcome = "foreign exception";
        }
        peak = meter.Peak();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto image = static_cast<int64_t>(bmp.MemoryUsed());
    const std::string report = GetParam() + ": " + outcome + ", peak heap " + std::to_string(peak) +
                               " B, bitmap " + std::to_string(image) + " B, " +
                               std::to_string(seconds) + " s";
    std::printf("%s\n", report.c_str());

    EXPECT_FALSE(foreignException) << report;
    if (HeapMeter::Available()) {
        EXPECT_LE(peak, image + kHeapAllowance) << report;
    }
    if (fs::file_size(path) < kSmallFile) {
        EXPECT_LT(seconds, kSmallFileSeconds) << report;
    }
    if (!HeapMeter::Available()) GTEST_SKIP() << "no sanitizer allocator to measure the heap";
}

INSTANTIATE_TEST_SUITE_P(Folder, HostileFile, testing::ValuesIn(HostileFiles()), TestName);
