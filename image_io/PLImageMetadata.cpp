/*
 * Limits, converts and edits the metadata blocks that travel with a picture, using exiv2 for the
 * Exif and IPTC structures. IPTC is moved into and out of Photoshop resources, and an Exif block
 * is built from a TIFF file's tags or adjusted to the picture being written. The functions that
 * parse or encode with exiv2 first call PLPrepareExiv2, pass memory exhaustion on to their caller
 * and turn other standard exceptions into an empty result or a warning, so unusable metadata need
 * not stop the picture. The state shared between calls is the one-time setup flag and the mutex
 * for exiv2's XMP toolkit.
 */
#include "PLImageMetadata.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <limits>
#include <mutex>
#include <new>

#include "PLExifOrientation.h"

namespace {

std::mutex g_XmpMutex;

// exiv2 asks for locking and unlocking in two separate calls, so a scoped guard cannot hold the
// mutex here.
void LockXmp(void*, bool lock) {
    if (lock) {
        g_XmpMutex.lock();
    } else {
        g_XmpMutex.unlock();
    }
}

constexpr char kApp13Name[] = "Photoshop 3.0";  // followed by its terminating zero

// Tags of a TIFF file's first directory that describe the photo rather than the stored image.
constexpr uint16_t kDescriptiveTags[] = {
    0x010d,  // DocumentName
    0x010e,  // ImageDescription
    0x010f,  // Make
    0x0110,  // Model
    0x0112,  // Orientation
    0x0131,  // Software
    0x0132,  // DateTime
    0x013b,  // Artist
    0x013c,  // HostComputer
    0x4746,  // Rating
    0x4749,  // RatingPercent
    0x8298,  // Copyright
    0x9c9b,  // XPTitle
    0x9c9c,  // XPComment
    0x9c9d,  // XPAuthor
    0x9c9e,  // XPKeywords
    0x9c9f,  // XPSubject
};

bool KeptFromTiff(const Exiv2::Exifdatum& d) {
    const std::string group = d.groupName();
    if (group == "Image") return PLIsDescriptiveTiffTag(d.tag());
    // Maker notes hold offsets into the file they came from: they do not travel alone.
    if (group == "Photo") return d.tag() != 0x927c;
    // Whatever is in another group, such as the thumbnail, is dropped.
    return group == "GPSInfo" || group == "Iop";
}

void SetDimension(Exiv2::ExifData& exif, const char* key, int value) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) *it = static_cast<uint32_t>(value);
}

}  // namespace

bool PLIsDescriptiveTiffTag(uint16_t tag) {
    return std::find(std::begin(kDescriptiveTags), std::end(kDescriptiveTags), tag) !=
           std::end(kDescriptiveTags);
}

void PLPrepareExiv2() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until the setup is finished, so none goes on
    // before the lock function is registered.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(LockXmp, nullptr);
    });
}

void PLJoinWarning(std::string& warnings, std::string_view more) {
    if (more.empty()) return;
    if (!warnings.empty()) warnings += "; ";
    warnings += more;
}

void PLKeepBlock(std::vector<uint8_t>& block, const uint8_t* data, size_t size, size_t max,
                 std::string_view name, std::string& warnings) {
    // Cleared first, so that a refused block does not leave earlier contents behind. A size equal
    // to max is still kept.
    block.clear();
    if (size > max) {
        PLJoinWarning(warnings, std::string(name) + " of " + std::to_string(size) +
                                    " bytes is too large and was left out");
        return;
    }
    block.assign(data, data + size);
}

PLProfileSpace PLProfileSpaceOf(const std::vector<uint8_t>& icc) {
    if (icc.empty()) return PLProfileSpace::None;
    // The comparisons below read up to byte 19. A shorter profile counts as Other, not None,
    // because a profile is present.
    if (icc.size() < 20) return PLProfileSpace::Other;
    if (std::memcmp(icc.data() + 16, "RGB ", 4) == 0) return PLProfileSpace::Rgb;
    if (std::memcmp(icc.data() + 16, "GRAY", 4) == 0) return PLProfileSpace::Grey;
    return PLProfileSpace::Other;
}

std::vector<uint8_t> PLIptcFromResources(const uint8_t* data, size_t size) {
    // sizeof includes the terminating zero, so 14 bytes are matched and skipped. A bare run of
    // resources is left as it is.
    if (size >= sizeof kApp13Name && std::memcmp(data, kApp13Name, sizeof kApp13Name) == 0) {
        data += sizeof kApp13Name;
        size -= sizeof kApp13Name;
    }
    // exiv2 takes this length as a long, which has only 32 bits on some platforms.
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<long>::max())) return {};
    PLPrepareExiv2();
    std::vector<uint8_t> iptc;
    try {
        // Photoshop may split the datasets over several IPTC resources; they join in order.
        const Exiv2::byte* record = nullptr;
        uint32_t headerBytes = 0, dataBytes = 0;
        const Exiv2::byte* p = data;
        long left = static_cast<long>(size);
        // A nonzero result ends the search, and the datasets joined so far are kept.
        while (left > 0 &&
               Exiv2::Photoshop::locateIptcIrb(p, left, &record, &headerBytes, &dataBytes) == 0) {
            // exiv2 has checked that the resource lies within the block.
            const Exiv2::byte* start = record + headerBytes;
            // Too large a total discards everything, as a part could end in the middle of a
            // dataset.
            if (iptc.size() + dataBytes > kMaxIptcBytes) return {};
            iptc.insert(iptc.end(), start, start + dataBytes);
            // Resource data is padded to an even length: 5 data bytes put the next resource 6
            // bytes after start.
            const Exiv2::byte* next = start + dataBytes + (dataBytes & 1);
            // Ends the loop when there is no progress, or when the last resource's pad byte would
            // lie past the block.
            if (next <= p || next > data + size) break;
            left -= static_cast<long>(next - p);
            p = next;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
    return iptc;
}

std::vector<uint8_t> PLResourcesFromIptc(const std::vector<uint8_t>& iptc) {
    // The size limit also keeps the 32-bit cast below lossless.
    if (iptc.empty() || iptc.size() > kMaxIptcBytes) return {};
    PLPrepareExiv2();
    try {
        Exiv2::IptcData datasets;
        if (Exiv2::IptcParser::decode(datasets, iptc.data(), static_cast<uint32_t>(iptc.size())) !=
                0 ||
            datasets.empty()) {
            return {};
        }
        // No existing block is passed in, so the result holds nothing but the new IPTC resource.
        const Exiv2::DataBuf irb = Exiv2::Photoshop::setIptcIrb(nullptr, 0, datasets);
        if (irb.size_ <= 0) return {};
        // The bytes are copied because irb frees its memory on return.
        return {irb.pData_, irb.pData_ + irb.size_};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<uint8_t> PLExifFromTiff(const uint8_t* file, size_t size) {
    // A TIFF header alone takes 8 bytes, and exiv2 takes the length as 32 bits.
    if (size < 8 || size > std::numeric_limits<uint32_t>::max()) return {};
    PLPrepareExiv2();
    try {
        Exiv2::ExifData all;
        // The file's byte order is remembered so that the new block is encoded in the same one.
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(all, file, static_cast<uint32_t>(size));
        Exiv2::ExifData kept;
        for (const Exiv2::Exifdatum& d : all) {
            if (KeptFromTiff(d)) kept.add(d);
        }
        if (kept.empty()) return {};
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order, kept);
        if (blob.empty() || blob.size() > kMaxExifBlockBytes) return {};
        return blob;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

std::string PLFitMetadataToPicture(PLImageMetadata& metadata, const PLPictureChange& change) {
    if (change.strip) {
        metadata.exif.clear();
        metadata.xmp.clear();
        metadata.iptc.clear();
        return {};
    }
    std::vector<uint8_t>& block = metadata.exif;
    // An unchanged picture keeps its block byte for byte. Setting turned has no effect unless
    // changed is set too.
    if (block.empty() || !change.changed) return {};
    if (block.size() < 8 || block.size() > kMaxExifBlockBytes) {
        block.clear();
        return "Exif data left out (unusable block)";
    }
    PLPrepareExiv2();
    try {
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(exif, block.data(), static_cast<uint32_t>(block.size()));
        if (exif.empty()) {
            block.clear();
            return "Exif data left out (no readable entries)";
        }
        // A picture that was filtered but not turned keeps its Orientation, since viewers still
        // have to turn it.
        if (change.turned) {
            const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (it != exif.end()) *it = static_cast<uint16_t>(1);
        }
        // The thumbnail shows the stored picture, no longer the written one.
        for (auto it = exif.begin(); it != exif.end();) {
            // erase returns the entry after the removed one, so the loop does not step on from an
            // invalid iterator.
            it = it->groupName() == "Thumbnail" ? exif.erase(it) : std::next(it);
        }
        SetDimension(exif, "Exif.Photo.PixelXDimension", change.width);
        SetDimension(exif, "Exif.Photo.PixelYDimension", change.height);
        Exiv2::Blob blob;
        const Exiv2::WriteMethod method = Exiv2::ExifParser::encode(
            blob, block.data(), static_cast<uint32_t>(block.size()), order, exif);
        // Written in place into the block, or anew into blob.
        if (method == Exiv2::wmIntrusive) block = std::move(blob);
        // The edited block may have outgrown the limit that the original met.
        if (block.size() > kMaxExifBlockBytes) {
            block.clear();
            return "Exif data left out (too large)";
        }
        return {};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The old block could still state the former orientation and size, so it is dropped rather
        // than written unedited.
        block.clear();
        return std::string("Exif data left out (") + e.what() + ")";
    }
}
