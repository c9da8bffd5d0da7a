#pragma once

#include <string>

#include "PLPicDecoder.h"

// Holds the slot of a format whose reader this build does not have: detection still
// recognises the format, and reading it fails cleanly with code 6 and the given message.
// Replacing it with the real reader class is a one-line change in PLAnyPicDecoder.
class PLPendingDecoder : public PLPicDecoder {
public:
    explicit PLPendingDecoder(std::string message) : m_Message(std::move(message)) {}

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override {}

private:
    std::string m_Message;
};
