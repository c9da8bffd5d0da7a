#include "PLColourProfile.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PLErrorCodes.h"
#include "PLTextException.h"

namespace {

// A hostile profile can claim tables of hundreds of megabytes in a few bytes, and lcms allocates
// them before it finds the data missing. No profile within the size bound needs a block this big.
constexpr cmsUInt32Number kMaxAllocation = 64u << 20;

void* CappedMalloc(cmsContext, cmsUInt32Number size) {
    return size > kMaxAllocation ? nullptr : std::malloc(size);
}
void CappedFree(cmsContext, void* p) {
    std::free(p);
}
void* CappedRealloc(cmsContext, void* p, cmsUInt32Number size) {
    return size > kMaxAllocation ? nullptr : std::realloc(p, size);
}

// The library never prints: its errors surface as failed calls, and those become reasons.
void Silent(cmsContext, cmsUInt32Number, const char*) {}

constexpr size_t kHeaderBytes = 128;

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// How a bitmap's colours lie in memory, as lcms reads them.
struct Layout {
    cmsUInt32Number type = 0;  // 0: a format outside the supported ones
    bool palette = false;      // the colours are the palette's entries (B, G, R, A)
    int bytes = 0;             // per pixel, for pixels
    int r = 0, g = 0, b = 0;   // byte offsets within a pixel
};

// The byte a channel fills alone, or -1.
int ByteOf(uint64_t mask) {
    for (int i = 0; i < 4; ++i) {
        if (mask == uint64_t{0xFF} << (8 * i)) return i;
    }
    return -1;
}

Layout LayoutOf(const PLBmpBase& bmp) {
    const PLPixelFormat& f = bmp.Format();
    const int bits = f.BitsPerPixel();
    if (bits >= 1 && bits <= 8) {
        if (!bmp.Palette() || bmp.PaletteEntries() <= 0) return {};
        return {TYPE_BGRA_8, true, 4, 2, 1, 0};
    }
    const int r = ByteOf(f.ChannelMask(PLPixelFormat::R));
    const int g = ByteOf(f.ChannelMask(PLPixelFormat::G));
    const int b = ByteOf(f.ChannelMask(PLPixelFormat::B));
    struct Known {
        int bits, r, g, b;
        cmsUInt32Number type;
    };
    static constexpr Known kKnown[] = {
        {24, 0, 1, 2, TYPE_RGB_8},  {24, 2, 1, 0, TYPE_BGR_8},  {32, 0, 1, 2, TYPE_RGBA_8},
        {32, 2, 1, 0, TYPE_BGRA_8}, {32, 1, 2, 3, TYPE_ARGB_8}, {32, 3, 2, 1, TYPE_ABGR_8},
    };
    for (const Known& k : kKnown) {
        if (k.bits == bits && k.r == r && k.g == g && k.b == b) {
            return {k.type, false, bits / 8, r, g, b};
        }
    }
    return {};
}

bool IsGreyFormat(const PLPixelFormat& f) {
    return f.ChannelMask(PLPixelFormat::L) != 0;
}

// Grey pixels: an "L" format, or colours whose red, green and blue agree.
bool HasGreyPixels(const PLBmpBase& bmp, const Layout& layout) {
    if (IsGreyFormat(bmp.Format())) return true;
    if (layout.palette) {
        const PLPixel32* p = bmp.Palette();
        for (int i = 0; i < bmp.PaletteEntries(); ++i) {
            if (p[i].r != p[i].g || p[i].b != p[i].g) return false;
        }
        return true;
    }
    for (int y = 0; y < bmp.Height(); ++y) {
        const uint8_t* px = bmp.Rows()[y];
        for (int x = 0; x < bmp.Width(); ++x, px += layout.bytes) {
            if (px[layout.r] != px[layout.g] || px[layout.b] != px[layout.g]) return false;
        }
    }
    return true;
}

// A name for the colour spaces a profile is likely to claim; other signatures are bytes of the
// file and are not printed.
const char* SpaceName(uint32_t space) {
    switch (space) {
        case cmsSigCmykData:
            return "a CMYK";
        case cmsSigCmyData:
            return "a CMY";
        case cmsSigLabData:
            return "a Lab";
        case cmsSigXYZData:
            return "an XYZ";
        case cmsSigYCbCrData:
            return "a YCbCr";
        case cmsSigHsvData:
            return "an HSV";
        case cmsSigHlsData:
            return "an HLS";
        default:
            return "an unusual";
    }
}

struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
struct ProfileDeleter {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;
using ProfilePtr = std::unique_ptr<void, ProfileDeleter>;

// What one profile's bytes gave for one pixel layout.
struct Entry {
    std::vector<uint8_t> bytes;
    cmsUInt32Number layoutType = 0;
    bool opened = false;
    bool pictureClass = false;  // not a device link, abstract or named colour profile
    uint32_t space = 0;         // a cmsColorSpaceSignature, or any other value the header holds
    TransformPtr transform;     // to sRGB; null when lcms could not build one
};

// A thread's transforms, most recently used first, in a context of the thread's own.
class TransformCache {
public:
    TransformCache() {
        static cmsPluginMemHandler memory = {
            {cmsPluginMagicNumber, 2080, cmsPluginMemHandlerSig, nullptr},
            CappedMalloc,
            CappedFree,
            CappedRealloc,
            nullptr,
            nullptr,
            nullptr};
        m_Context = cmsCreateContext(&memory, nullptr);
        if (!m_Context) throw std::bad_alloc();
        cmsSetLogErrorHandlerTHR(m_Context, Silent);
    }
    ~TransformCache() {
        m_Entries.clear();  // the transforms refer to the context
        cmsDeleteContext(m_Context);
    }
    TransformCache(const TransformCache&) = delete;
    TransformCache& operator=(const TransformCache&) = delete;

    const Entry& Find(std::span<const uint8_t> bytes, cmsUInt32Number layoutType) {
        for (size_t i = 0; i < m_Entries.size(); ++i) {
            const Entry& e = *m_Entries[i];
            if (e.layoutType == layoutType && e.bytes.size() == bytes.size() &&
                std::memcmp(e.bytes.data(), bytes.data(), bytes.size()) == 0) {
                std::rotate(m_Entries.begin(), m_Entries.begin() + i, m_Entries.begin() + i + 1);
                return *m_Entries.front();
            }
        }
        m_Entries.insert(m_Entries.begin(), Build(bytes, layoutType));
        // A few entries cover a batch; a bound on the bytes keeps large profiles from piling up.
        size_t kept = 0;
        size_t count = 0;
        while (count < m_Entries.size() && count < kMaxEntries &&
               (count == 0 || kept + m_Entries[count]->bytes.size() <= kMaxBytes)) {
            kept += m_Entries[count++]->bytes.size();
        }
        m_Entries.resize(count);
        return *m_Entries.front();
    }

private:
    static constexpr size_t kMaxEntries = 8;
    static constexpr size_t kMaxBytes = size_t{4} << 20;

    std::unique_ptr<Entry> Build(std::span<const uint8_t> bytes, cmsUInt32Number layoutType) {
        auto e = std::make_unique<Entry>();
        e->bytes.assign(bytes.begin(), bytes.end());
        e->layoutType = layoutType;
        ProfilePtr source(cmsOpenProfileFromMemTHR(m_Context, e->bytes.data(),
                                                   static_cast<cmsUInt32Number>(e->bytes.size())));
        if (!source || e->bytes.size() < kHeaderBytes) return e;
        e->opened = true;
        // Class and colour space are the header's bytes, often outside lcms's enumerations (whose
        // getters would hand out such values as enums): read as plain numbers, as lcms did.
        const uint32_t cls = BigEndian32(e->bytes.data() + 12);
        e->pictureClass =
            cls != cmsSigLinkClass && cls != cmsSigAbstractClass && cls != cmsSigNamedColorClass;
        e->space = BigEndian32(e->bytes.data() + 16);
        if (!e->pictureClass || (e->space != cmsSigRgbData && e->space != cmsSigGrayData)) return e;
        ProfilePtr srgb(cmsCreate_sRGBProfileTHR(m_Context));
        if (!srgb) throw std::bad_alloc();
        const cmsUInt32Number input = e->space == cmsSigGrayData ? TYPE_GRAY_8 : layoutType;
        e->transform.reset(cmsCreateTransformTHR(m_Context, source.get(), input, srgb.get(),
                                                 layoutType, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION));
        return e;
    }

    cmsContext m_Context = nullptr;
    std::vector<std::unique_ptr<Entry>> m_Entries;
};

TransformCache& ThreadCache() {
    thread_local TransformCache cache;
    return cache;
}

struct Verdict {
    int code = PL_ERR_OK;
    std::string reason;
    const Entry* entry = nullptr;
    Layout layout;
};

// The header's own length exceeds the bytes given.
bool CutShort(std::span<const uint8_t> profile) {
    return profile.size() < 4 || BigEndian32(profile.data()) > profile.size();
}

Verdict Examine(std::span<const uint8_t> profile, const PLBmpBase& bmp) {
    Verdict v;
    v.code = PL_ERR_FORMAT_UNKNOWN;
    if (profile.empty()) {
        v.reason = "the colour profile is empty";
        return v;
    }
    if (profile.size() > kPLColourProfileMaxBytes) {
        v.reason = "the colour profile is larger than 16 MiB";
        return v;
    }
    v.layout = LayoutOf(bmp);
    if (v.layout.type == 0) {
        v.code = PL_ERR_FORMAT_NOT_SUPPORTED;
        v.reason = "colour profiles are not applied to pixel format " + bmp.Format().GetName();
        return v;
    }
    const Entry& e = ThreadCache().Find(profile, v.layout.type);
    const bool greyFormat = IsGreyFormat(bmp.Format());
    const char* pixels = greyFormat ? "grey pixels" : "colour pixels";
    if (!e.opened) {
        v.reason = "the colour profile is damaged";
    } else if (!e.pictureClass) {
        v.reason = "the colour profile is a device link, abstract or named colour profile";
    } else if (e.space == cmsSigRgbData && greyFormat) {
        v.reason = "an RGB colour profile does not fit grey pixels";
    } else if (e.space == cmsSigGrayData && !HasGreyPixels(bmp, v.layout)) {
        v.reason = "a grey colour profile does not fit colour pixels";
    } else if (e.space != cmsSigRgbData && e.space != cmsSigGrayData) {
        v.reason = std::string(SpaceName(e.space)) + " colour profile does not fit " + pixels;
    } else if (!e.transform) {
        // lcms opens a profile cut short and misses its tags only when it needs them.
        v.reason = CutShort(profile) ? "the colour profile is cut short"
                                     : "no conversion to sRGB can be built from the colour profile";
    } else {
        v.code = PL_ERR_OK;
        v.entry = &e;
    }
    return v;
}

// Rows one stride apart, top to bottom, let lcms take the whole bitmap in one call.
bool EvenlySpaced(const PLBmpBase& bmp, ptrdiff_t* stride) {
    uint8_t* const* rows = bmp.Rows();
    if (bmp.Height() < 2) return false;
    *stride = rows[1] - rows[0];
    if (*stride <= 0 || *stride > ptrdiff_t{UINT32_MAX}) return false;
    for (int y = 2; y < bmp.Height(); ++y) {
        if (rows[y] - rows[y - 1] != *stride) return false;
    }
    return true;
}

}  // namespace

bool PLTakesColourProfile(const PLBmpBase& bmp) {
    return LayoutOf(bmp).type != 0;
}

std::string PLCheckColourProfile(std::span<const uint8_t> profile, const PLBmpBase& bmp) {
    return Examine(profile, bmp).reason;
}

void PLConvertToSRGB(std::span<const uint8_t> profile, PLBmpBase& bmp) {
    const Verdict v = Examine(profile, bmp);
    if (!v.entry) throw PLTextException(v.code, "Colour conversion: " + v.reason + ".");
    const cmsHTRANSFORM t = v.entry->transform.get();
    const bool grey = v.entry->space == cmsSigGrayData;
    const Layout& l = v.layout;

    if (l.palette) {
        PLPixel32* palette = bmp.Palette();
        const int n = bmp.PaletteEntries();
        if (grey) {
            std::vector<uint8_t> levels(n);
            for (int i = 0; i < n; ++i) levels[i] = palette[i].g;
            cmsDoTransform(t, levels.data(), palette, n);
        } else {
            cmsDoTransform(t, palette, palette, n);
        }
        return;
    }
    const int width = bmp.Width();
    const int height = bmp.Height();
    if (width <= 0 || height <= 0) return;
    uint8_t* const* rows = bmp.Rows();
    if (grey) {
        std::vector<uint8_t> levels(width);
        for (int y = 0; y < height; ++y) {
            const uint8_t* px = rows[y] + l.g;
            for (int x = 0; x < width; ++x, px += l.bytes) levels[x] = *px;
            cmsDoTransform(t, levels.data(), rows[y], width);
        }
        return;
    }
    // In place, lcms writes the colour channels and steps over the fourth byte, so alpha needs
    // no copying (cmsFLAGS_COPY_ALPHA would only copy it onto itself).
    ptrdiff_t stride = 0;
    if (EvenlySpaced(bmp, &stride)) {
        const auto bytesPerLine = static_cast<cmsUInt32Number>(stride);
        cmsDoTransformLineStride(t, rows[0], rows[0], width, height, bytesPerLine, bytesPerLine, 0,
                                 0);
    } else {
        for (int y = 0; y < height; ++y) cmsDoTransform(t, rows[y], rows[y], width);
    }
}
