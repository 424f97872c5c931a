#pragma once
// Developer trace output: silent unless switched on in the environment (ZENTROVE_DEBUG for the
// program's debug texts, ZENTROVE_TRACE for the raw device traffic).
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zentrove {

class DebugSink {
public:
    virtual ~DebugSink() = default;
    virtual void output(std::string_view text) = 0;
};

class StderrDebugSink final : public DebugSink {
public:
    // Enabled when the environment variable `switchName` is set to anything but "" or "0".
    explicit StderrDebugSink(const char* switchName = "ZENTROVE_DEBUG");
    void output(std::string_view text) override;

private:
    bool enabled_;
};

// Keeps every line, for tests. Thread-safe: the reader thread writes here too.
class RecordingDebugSink final : public DebugSink {
public:
    void output(std::string_view text) override;
    std::vector<std::string> lines() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace zentrove
