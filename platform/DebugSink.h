#pragma once
// Developer trace output: silent unless ZENTROVE_DEBUG is set in the environment.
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
    StderrDebugSink();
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
