// zentrove-frame [--inkless] STATE OUT.png: writes one frame of the screen in a given state, with
// the system's fonts, so that a person can look at it without a display. --inkless: the text
// laid out but not drawn, for comparing the rest with another system's frame.
// STATE: nodevice | identified | connected | applied | panel | profiles | scripts | games | sets.
// In the system's language, as the program: LANGUAGE=ja zentrove-frame profiles ja.png.
#include <cstdio>
#include <string>

#include "platform/Messages.h"
#include "platform/PngWriter.h"
#include "tools/SampleScreen.h"

int main(int argc, char** argv) {
    using namespace zentrove;
    const bool inkless = argc == 4 && std::string(argv[1]) == "--inkless";
    if (argc != 3 && !inkless) {
        std::fprintf(stderr, "usage: zentrove-frame [--inkless] nodevice|identified|connected|applied|panel|profiles|scripts|games|sets OUT.png\n");
        return 2;
    }
    if (inkless) ++argv;
    chooseLanguage(systemLanguages());
    SampleScreen screen(inkless);
    if (!screen.setState(argv[1])) {
        std::fprintf(stderr, "zentrove-frame: unknown state '%s'\n", argv[1]);
        return 2;
    }
    if (!writePng(screen.render(), argv[2])) {
        std::fprintf(stderr, "zentrove-frame: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
