/*
 * One sink writes text to stderr as given, adding no line break; the other stores it under a lock.
 */
#include "platform/DebugSink.h"

#include <cstdio>
#include <cstdlib>

namespace zentrove {

StderrDebugSink::StderrDebugSink(const char* switchName) {
    const char* v = std::getenv(switchName);
    enabled_ = v != nullptr && *v != '\0' && *v != '0';
}

void StderrDebugSink::output(std::string_view text) {
    if (!enabled_) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void RecordingDebugSink::output(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> RecordingDebugSink::lines() const {
    // The copy is made under the lock, so callers can read it while other threads write.
    std::lock_guard lock(mutex_);
    return lines_;
}

}  // namespace zentrove
