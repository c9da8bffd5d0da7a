/*
 * Keeps the read window in step with the mapping: Open closes first, so a failed one leaves an
 * empty window.
 */
#include "PLFileSource.h"

PLFileSource::~PLFileSource() = default;

int PLFileSource::Open(const std::string& path) {
    Close();
    const MappedFile::OpenError error = m_File.Open(path);
    if (error != MappedFile::OpenError::None) return static_cast<int>(error);
    Reset(m_File.Data(), m_File.Size());
    return 0;
}

void PLFileSource::Close() {
    m_File.Close();
    Reset(nullptr, 0);
}
