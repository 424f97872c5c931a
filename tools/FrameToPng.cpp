// zentrove-frame STATE OUT.png: writes one frame of the screen in a given state, with the
// system's fonts, so that a person can look at it without a display.
// STATE: nodevice | identified | connected | applied
#include <cstdio>

#include "platform/PngWriter.h"
#include "tools/SampleScreen.h"

int main(int argc, char** argv) {
    using namespace zentrove;
    if (argc != 3) {
        std::fprintf(stderr, "usage: zentrove-frame nodevice|identified|connected|applied OUT.png\n");
        return 2;
    }
    SampleScreen screen;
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
