#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "ConversionSteps.h"
#include "PLAnyBmp.h"
#include "PLTextException.h"

// Stand-in image steps over tiny text files, so the run's logic is tested without the readers:
//   "FAKE w h r g b"       an opaque w x h image of one colour ("FAKEA ..." has alpha 128)
//   "FAKE-BROKEN"          recognised, but reading it fails
// Anything else is no image. The stand-in filter exchanges red and blue like FILTER_FLIP_RGB,
// or fails when constructed to; outputs listed in halving run a filter that halves the width
// instead, and those in failing fail. decodes counts the reads.
class FakeSteps : public ConversionSteps {
public:
    explicit FakeSteps(bool filters = false, bool failFilter = false, int delayMs = 0)
        : m_Filters(filters), m_FailFilter(failFilter), m_DelayMs(delayMs) {}

    std::set<size_t> halving, failing;
    std::string slowName;  // a file whose read takes 50 ms
    mutable std::atomic<int> decodes{0};

    Kind Recognise(const std::string& path) const override {
        std::ifstream in(path);
        if (!in) return Kind::Unreadable;
        std::string word;
        in >> word;
        return word.starts_with("FAKE") ? Kind::Image : Kind::NotImage;
    }

    std::string Decode(const std::string& path, PLAnyBmp& bmp, ReadExtras&) const override {
        ++decodes;
        if (!slowName.empty() && path.ends_with(slowName)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_DelayMs));
        std::ifstream in(path);
        if (!in) throw PLTextException(PL_ERR_FILE_NOT_FOUND, "Opening " + path + " failed");
        std::string word;
        int w = 0, h = 0, r = 0, g = 0, b = 0;
        in >> word >> w >> h >> r >> g >> b;
        if (word == "FAKE-BROKEN") {
            throw PLTextException(PL_ERR_END_OF_FILE, "End of file reached while decoding.\n");
        }
        if (word != "FAKE" && word != "FAKEA") throw PLTextException(PL_ERR_UNKNOWN_FILE_TYPE, "Unknown file type.");
        const bool alpha = word == "FAKEA";
        bmp.Allocate(w, h, alpha ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::X8R8G8B8);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = bmp.Rows()[y] + 4 * x;
                p[0] = static_cast<uint8_t>(b);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(r);
                p[3] = alpha ? 128 : 0;
            }
        }
        return {};
    }

    bool HasFilters(size_t output) const override {
        return m_Filters || halving.count(output) > 0 || failing.count(output) > 0;
    }

    bool Filter(size_t output, PLAnyBmp& bmp, std::string& error) const override {
        if (m_FailFilter || failing.count(output) > 0) {
            error = "Error during filtering!";
            return false;
        }
        if (halving.count(output) > 0) {
            PLAnyBmp half;
            half.Allocate(std::max(1, bmp.Width() / 2), bmp.Height(), bmp.Format());
            for (int y = 0; y < bmp.Height(); ++y) {
                std::copy_n(bmp.Rows()[y], 4 * half.Width(), half.Rows()[y]);
            }
            bmp.CopyFrom(half);
            return true;
        }
        for (int y = 0; y < bmp.Height(); ++y) {
            for (int x = 0; x < bmp.Width(); ++x) std::swap(bmp.Rows()[y][4 * x], bmp.Rows()[y][4 * x + 2]);
        }
        return true;
    }

private:
    bool m_Filters;
    bool m_FailFilter;
    int m_DelayMs;
};
