// The application object: parses the few options, opens the window and runs the dialog modally.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/files/Backups.h"
#include "app/window/MainWindow.h"
#include "app/cli/Commands.h"
#include "app/Doctor.h"
#include "app/cli/CommandLine.h"
#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/FontSource.h"
#include "platform/GameControllers.h"
#include "platform/InputStack.h"
#include "platform/Messages.h"
#include "platform/Hotplug.h"
#include "platform/AppWindow.h"
#include "platform/Console.h"
#include "platform/Printable.h"
#include "pedalset/FeatureReport.h"
#include "app/Demo.h"
#include "app/window/FrameLatency.h"
#include "platform/SetLock.h"
#include "platform/UserFolders.h"
#include "simulator/SimulatedBackend.h"

namespace zentrove {
namespace {

class Application {
public:
    int openWindow(const CommandLine& options, std::uint32_t identity, FrameLatency::Clock::time_point started) {
        SystemClock clock;
        std::string error;
        int scale = options.scale;
        if (const char* env = std::getenv("ZENTROVE_SCALE"); scale == 0 && env != nullptr) scale = parseScale(env);
        std::unique_ptr<AppWindow> window = AppWindow::create(764, 388, clock, error, scale);
        if (window == nullptr) {
            std::fprintf(stderr, "zentrove: %s\n", printable(error).c_str());
            return 1;
        }
        std::unique_ptr<FontSource> fonts = makeSystemFontSource();
        StderrDebugSink debug;
        StderrDebugSink traffic("ZENTROVE_TRACE");
        std::unique_ptr<FrameLatency> latency = FrameLatency::fromEnvironment(started);
        std::unique_ptr<HidBackend> system;
        std::unique_ptr<Demo> demo;
        HidBackend* backend = nullptr;
        // What games read the set through, for the panel (none for the demo set).
        std::unique_ptr<InputStack> inputs;
        std::unique_ptr<GameControllerApi> controllers;
        if (options.demo) {
            demo = std::make_unique<Demo>(*window, clock, true, Demo::memoryFile(), identity);
            backend = &demo->backend();
        } else {
            system = makeSystemHidBackend();
            backend = system.get();
            inputs = makeSystemInputStack();
            if (inputs == nullptr) controllers = makeSystemGameControllerApi();
        }
        bool paintSetUp = false;
        {
            MainWindow dlg(
                {*window, clock, *backend, *fonts, debug, paintSetUp, &traffic, latency.get(), userStateHome(), userLockFolder(),
                 identity, demo ? std::function<void()>([&demo] { demo->togglePlug(); }) : nullptr, userConfigHome(),
                 demo ? std::function<void(int)>([&demo](int pedal) { demo->pose(pedal); }) : nullptr,
                 {inputs.get(), demo ? nullptr : backend, controllers.get()}});
            AppWindow* w = window.get();
            auto hotplug = startHotplugMonitor([w] { w->postDeviceChange(); });
            dlg.start();
            window->runModal(dlg);
        }
        if (const std::string failure = window->failure(); !failure.empty()) {
            std::fprintf(stderr, "zentrove: %s\n", printable(failure).c_str());
            return 1;
        }
        return 0;
    }
};

// A command, against the real set or, with --demo, the demo set and its kept memory.
int runCommandLine(const CommandLine& options, std::uint32_t identity) {
    SystemClock clock;
    std::unique_ptr<HidBackend> system;
    SimulatedBackend simulated;
    std::shared_ptr<SimulatedPedalSet> demoSet;
    const std::string demoMemory = Demo::memoryFile();
    std::string savedImage;
    HidBackend* backend = nullptr;
    if (options.demo) {
        demoSet = simulated.addPedalSet(identity, "sim:/pedals0");
        Demo::loadMemory(*demoSet, demoMemory);
        savedImage = demoSet->memoryImage();
        demoSet->setPedals(0.3, 0.5, 0.7);
        demoSet->setReportTiming(&clock, Demo::reportPeriodMs(), true);
        backend = &simulated;
    } else {
        system = makeSystemHidBackend();
        backend = system.get();
    }
    StderrDebugSink traffic("ZENTROVE_TRACE");
    CommandContext context{*backend, clock, userStateHome(), userLockFolder(), std::cout, std::cerr, identity, nullptr,
                           &traffic};
    context.configHome = userConfigHome();
    if (demoSet) {
        context.keepWritten = [&](std::string& error) {
            if (Demo::saveMemory(*demoSet, demoMemory, savedImage, error)) return true;
            // TRANSLATORS: %1 says why the file of the simulated set's memory could not be written.
            error = tr("the demo set's memory could not be saved (%1)", error);
            return false;
        };
        context.keptIn = demoMemory;
    }
    return runCommand(options, context);
}

}  // namespace
}  // namespace zentrove

namespace zentrove {
namespace {

int run(int argc, char** argv) {
    // Whatever a file, a device or the system throws ends in one line and status 1.
    bool json = false;  // --json: a failure as JSON on stdout too
    try {
        const auto started = FrameLatency::Clock::now();
        chooseLanguage(systemLanguages());
        CommandLine options = parseCommandLine(programArguments(argc, argv));
        if (options.json) {
            // What --json gives is for programs: English, as it always was.
            chooseLanguage({});
            options = parseCommandLine(programArguments(argc, argv));
        }
        json = options.json;
        switch (options.action) {
            case CommandLine::Action::Help: std::fputs(usageText().c_str(), stdout); return 0;
            case CommandLine::Action::Version: std::printf("zentrove %s\n", ZENTROVE_VERSION); return 0;
            case CommandLine::Action::Error:
                std::fprintf(stderr, "zentrove: %s\n%s", printable(options.error).c_str(), usageText().c_str());
                if (json) std::fputs(failureJson(options.error, 2).c_str(), stdout);
                return 2;
            case CommandLine::Action::Command:
            case CommandLine::Action::Run: break;
        }
        // The set's ids: --device, else the config file, else the built-in ones.
        std::vector<std::string> problems;
        std::uint32_t identity = options.device != 0 ? options.device : configuredDevice(userConfigHome(), problems);
        for (const std::string& p : problems) std::fprintf(stderr, "zentrove: %s\n", printable(p).c_str());
        if (identity == 0) identity = SUPPORTED_VIDPID;
        if (options.action == CommandLine::Action::Command && options.command == "doctor") {
            const std::unique_ptr<InputStack> inputs = makeSystemInputStack();
            const std::unique_ptr<GameControllerApi> controllers = inputs ? nullptr : makeSystemGameControllerApi();
            const std::unique_ptr<HidBackend> hid = controllers ? makeSystemHidBackend() : nullptr;
            return runDoctor(options, identity, {inputs.get(), hid.get(), controllers.get()}, std::cout, std::cerr);
        }
        if (options.action == CommandLine::Action::Command) return runCommandLine(options, identity);
        Application app;
        return app.openWindow(options, identity, started);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentrove: %s\n", printable(e.what()).c_str());
        if (json) std::fputs(failureJson(e.what(), 1).c_str(), stdout);
    } catch (...) {
        std::fprintf(stderr, "zentrove: %s\n", tr("an unexpected error"));
        if (json) std::fputs(failureJson(tr("an unexpected error"), 1).c_str(), stdout);
    }
    return 1;
}

// Output that could not be written (a full disk) fails the program: a listing
// or an hwdb entry cut short must not look done.
int outputChecked(int status) {
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (flushed && std::cout && !std::ferror(stdout)) return status;
    const std::string said = flushed ? std::string(tr("the output could not be written"))
                                     // TRANSLATORS: %1 is the system's reason.
                                     : tr("the output could not be written: %1", std::strerror(why));
    std::fprintf(stderr, "zentrove: %s\n", said.c_str());
    return status == 0 ? 1 : status;
}

}  // namespace
}  // namespace zentrove

int main(int argc, char** argv) {
    // Standard descriptors first; a window program on Windows: what it prints goes to the
    // console it was started from.
    zentrove::setUpProcess();
    return zentrove::outputChecked(zentrove::run(argc, argv));
}
