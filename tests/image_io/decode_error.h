#pragma once

// Decoding that gives its failure as a value, for tests that expect one: the exception the
// reader threw, or code 0 with no text when the picture decoded.
#include <cstdint>
#include <string>
#include <vector>

#include "PLAnyPicDecoder.h"
#include "PLBmp.h"
#include "PLDataSource.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"

inline PLTextException DecodeFileError(const std::string& path, PLBmp& bmp) {
    try {
        PLAnyPicDecoder().DecodeFileInto(path, bmp);
    } catch (const PLTextException& e) {
        return e;
    }
    return PLTextException(PL_ERR_OK, "");
}

inline PLTextException DecodeBytesError(const std::vector<uint8_t>& bytes, PLBmp& bmp,
                                        const std::string& name = "image") {
    PLDataSource source(bytes.data(), bytes.size());
    try {
        PLAnyPicDecoder().DecodeSourceInto(source, name, bmp);
    } catch (const PLTextException& e) {
        return e;
    }
    return PLTextException(PL_ERR_OK, "");
}
