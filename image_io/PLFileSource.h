#pragma once

#include <string>

#include "MappedFile.h"
#include "PLDataSource.h"

// The bytes of a whole file, mapped read-only. Closed (and unmapped) by Close or on
// destruction, whichever comes first.
class PLFileSource : public PLDataSource {
public:
    PLFileSource() = default;
    ~PLFileSource() override;

    // Opens and maps the file at path (UTF-8). Returns 0, or the error code: 3 path not found,
    // 5 access denied or the file cannot be mapped (an empty file), 4 anything else
    // (including a folder, FIFO, device or socket).
    int Open(const std::string& path);
    void Close();

private:
    MappedFile m_File;
};
