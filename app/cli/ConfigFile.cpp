/*
 * Rewrites one setting of a text config file while carrying the rest over. The text is read with a
 * size limit, stripped of its byte order mark or turned from UTF-16 into UTF-8, then copied line
 * by line with setsDevice picking out the lines to replace. The result is built in memory and
 * written in one step at the end, so an earlier return leaves the file untouched.
 */
#include "app/cli/ConfigFile.h"

#include <algorithm>

#include "app/cli/CommandLine.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/HidDevice.h"

namespace zentrove {
namespace {

// Whether `line` sets the device, read as configuredDevice reads it: a comment from '#', blanks
// anywhere, the name as written.
bool setsDevice(std::string line) {
    line = line.substr(0, line.find('#'));
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }), line.end());
    return line.starts_with("device=");
}

}  // namespace

std::string configFilePath(const std::string& configHome) { return configHome + "/zentrove/config"; }

bool saveConfiguredDevice(const std::string& configHome, std::uint32_t identity, std::string& error) {
    const std::string path = configFilePath(configHome);
    std::string text, why;
    bool missing = false;
    // As large a file as configuredDevice reads.
    if (!readBoundedFile(path, 16384, text, why, &missing) && !missing) {
        error = why;
        return false;
    }
    // The mark is set aside because it would hide a "device=" on the first line from setsDevice;
    // it goes back in front of the output.
    std::string bom;
    if (text.starts_with("\xEF\xBB\xBF")) {
        bom = text.substr(0, 3);
        text.erase(0, 3);
    }
    // Notepad's "Unicode" comes back as UTF-8, which the reader takes as well.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) text = utf8FromUtf16(text);
    const std::string ending = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string device = std::string("device = ") + usbIds(identity);

    std::string out = bom;
    bool written = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        if (!setsDevice(line)) {
            out += line;
            continue;
        }
        if (written) continue;
        const bool crlf = line.ends_with("\r\n");
        // The new line takes over the end of the line it replaces; a last line without one gets
        // the file's usual ending.
        out += device + (line.ends_with("\n") ? (crlf ? "\r\n" : "\n") : ending);
        written = true;
    }
    if (!written) {
        // Without this, a last line lacking its line end would run into the device line.
        if (!out.empty() && !out.ends_with("\n")) out += ending;
        out += device + ending;
    }
    if (!writeFileAtomically(path, out, why)) {
        error = why;
        return false;
    }
    return true;
}

}  // namespace zentrove
