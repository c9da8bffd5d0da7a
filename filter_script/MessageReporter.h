#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

// Where the script and filter code tells the user about a problem. The editor shows each message
// in a modal box owned by its window, the converter prints it; Report returns once the message
// has been shown. Messages are UTF-8 text.
class MessageReporter {
public:
    virtual ~MessageReporter() = default;
    virtual void Report(std::string_view message) = 0;
};

// A reporter that hands every message to a function.
class CallbackReporter final : public MessageReporter {
public:
    explicit CallbackReporter(std::function<void(std::string_view)> callback)
        : m_Callback(std::move(callback)) {}

    void Report(std::string_view message) override {
        if (m_Callback) m_Callback(message);
    }

private:
    std::function<void(std::string_view)> m_Callback;
};
