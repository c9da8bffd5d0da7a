#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "MessageReporter.h"

// Keeps every reported message in order.
class RecordingReporter : public MessageReporter {
public:
    void Report(std::string_view message) override { messages.emplace_back(message); }

    std::vector<std::string> messages;
};
