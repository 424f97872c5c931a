// What the moving demo costs at the least on this machine: the program's wake-ups, with none of
// its work. A reader thread wakes once a frame pace (a timed wait, as the paced reader rests)
// and wakes the window thread through an eventfd whenever the last frame is at least the frame
// gap old, as the dialog's reader callback does with moving pedals. The window thread then sends
// a frame's requests to a display server: a child process that reads them. Runs until killed;
// scripts/measure-demo measures it as it measures the program, in turns with it.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/window/MainWindow.h"
#include "pedalset/InputReader.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The requests of a frame in which three pedals moved, as the X11 window sends them.
constexpr std::size_t kFrameRequestBytes = 480;

[[noreturn]] void displayServer(int socket) {
    std::array<char, 4096> buffer{};
    while (read(socket, buffer.data(), buffer.size()) > 0) {
    }
    _exit(0);
}

[[noreturn]] void reader(int wake) {
    const auto period = milliseconds(zentrove::InputReader::kFramePaceMs);
    const auto gap = milliseconds(zentrove::MainWindow::kReportFrameGapMs);
    std::mutex mutex;
    std::condition_variable reports;
    auto lastFrame = steady_clock::now() - gap;
    while (true) {
        {
            std::unique_lock lock(mutex);
            reports.wait_for(lock, period);
        }
        if (const auto now = steady_clock::now(); now - lastFrame >= gap) {
            lastFrame = now;
            const std::uint64_t one = 1;
            if (write(wake, &one, sizeof one) != sizeof one) std::perror("eventfd");
        }
    }
}

}  // namespace

int main() {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        std::perror("socketpair");
        return 1;
    }
    if (fork() == 0) {
        close(sockets[0]);
        displayServer(sockets[1]);
    }
    close(sockets[1]);
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        std::perror("eventfd");
        return 1;
    }
    std::thread(reader, wake).detach();
    const std::array<char, kFrameRequestBytes> frame{};
    while (true) {
        pollfd p{wake, POLLIN, 0};
        std::uint64_t count = 0;
        if (poll(&p, 1, -1) != 1 || read(wake, &count, sizeof count) != sizeof count) continue;
        if (write(sockets[0], frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            std::perror("display server");
            return 1;
        }
    }
}
