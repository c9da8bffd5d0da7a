#pragma once

#include <exception>
#include <string>

#include "PLErrorCodes.h"
#include "PLObject.h"

// The imaging classes' exception: an error code and an owned copy of a message text.
class PLTextException : public PLObject, public std::exception {
public:
    PLTextException(int code, std::string text) : m_Code(code), m_Text(std::move(text)) {}

    virtual int Code() const noexcept { return m_Code; }
    virtual const std::string& Text() const noexcept { return m_Text; }
    const char* what() const noexcept override { return m_Text.c_str(); }

private:
    int m_Code;
    std::string m_Text;
};
