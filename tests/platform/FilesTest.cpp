// Files and locks against a hostile local user and a hostile disk: the set's lock folder and
// file, the holder's line under races, temporary files left by a kill, bounded reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/RenameFile.h"
#include "platform/SetLock.h"
#include "platform/UserFolders.h"

namespace zentrove {
namespace {

namespace fs = std::filesystem;

struct Files : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("zentrove-files-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Files, ALockFolderThatIsNotPrivatelyOursIsRefusedAsSuch) {
    const fs::path locks = dir / "zentrove-1000";
    auto refused = [&](const std::string& says) {
        const SetLock::Result r = SetLock::acquire(locks.string(), "/dev/hidraw5", "zentrove import");
        EXPECT_EQ(r.lock, nullptr) << says;
        EXPECT_FALSE(r.inUse) << r.why;  // not "the set is in use"
        EXPECT_NE(r.why.find(says), std::string::npos) << r.why;
    };
    // Made 0700 when missing.
    ASSERT_NE(SetLock::acquire(locks.string(), "/dev/hidraw5", "a").lock, nullptr);
    EXPECT_EQ(fs::status(locks).permissions(), fs::perms::owner_all);
    fs::permissions(locks, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    refused("open to other users (mode 0744");
    fs::remove_all(locks);
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", locks);
    refused("is not a folder");
    fs::remove(locks);
    if (getuid() == 0) {  // another user's folder can be made only with privileges
        fs::create_directory(locks);
        fs::permissions(locks, fs::perms::owner_all);
        ASSERT_EQ(chown(locks.c_str(), 65534, 65534), 0);
        refused("belongs to another user (uid 65534)");
        fs::remove(locks);
    }

    // The lock file as a link to a victim's file: not followed, the victim untouched.
    fs::create_directory(locks);
    fs::permissions(locks, fs::perms::owner_all);
    std::ofstream(dir / "bashrc") << "export PATH=$PATH:~/bin\n";
    fs::create_symlink(dir / "bashrc", locks / "dev-hidraw5.lock");
    refused("cannot be used");
    EXPECT_EQ(slurp(dir / "bashrc"), "export PATH=$PATH:~/bin\n");
    EXPECT_EQ(SetLock::holderOf(locks.string(), "/dev/hidraw5"), "");
}

TEST_F(Files, TheHolderIsNamedEvenWhileLocksComeAndGo) {
    fs::permissions(dir, fs::perms::owner_all);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) SetLock::acquire(dir.string(), "/dev/hidraw5", "zentrove import");
    });
    int refusals = 0;
    for (int i = 0; i < 3000; ++i) {
        const SetLock::Result r = SetLock::acquire(dir.string(), "/dev/hidraw5", "zentrove export", SetLock::Access::Read);
        if (r.lock != nullptr) continue;
        ++refusals;
        const bool named = r.inUse && r.why.rfind("pid ", 0) == 0;  // never "another program" mid-rewrite
        EXPECT_TRUE(named) << r.why;
        if (!named) break;
    }
    stop = true;
    churn.join();
    RecordProperty("refusals", refusals);
    // Held or not, holderOf takes nothing and makes nothing.
    EXPECT_EQ(SetLock::holderOf(dir.string(), "/dev/hidraw9"), "");
    EXPECT_FALSE(fs::exists(dir / "dev-hidraw9.lock"));
    auto held = SetLock::acquire(dir.string(), "/dev/hidraw9", "the window");
    EXPECT_EQ(SetLock::holderOf(dir.string(), "/dev/hidraw9"), "pid " + std::to_string(getpid()) + ", the window");
    held.lock.reset();
    EXPECT_EQ(SetLock::holderOf(dir.string(), "/dev/hidraw9"), "");
}

// A reader that ended while another reader went on left its line in the file: the refusal and
// holderOf name the reader that holds the set, not the one that is gone.
TEST_F(Files, AHolderThatEndedIsNotNamed) {
    fs::permissions(dir, fs::perms::owner_all);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    std::ofstream(dir / "dev-hidraw5.lock") << "pid " << gone << ", zentrove export\n";
    const SetLock::Result reader = SetLock::acquire(dir.string(), "/dev/hidraw5", "zentrove info", SetLock::Access::Read);
    ASSERT_NE(reader.lock, nullptr) << reader.why;
    const std::string me = "pid " + std::to_string(getpid());
    const SetLock::Result writer = SetLock::acquire(dir.string(), "/dev/hidraw5", "zentrove import");
    EXPECT_TRUE(writer.inUse);
    EXPECT_EQ(writer.why.rfind(me, 0), 0u) << writer.why;
    EXPECT_EQ(SetLock::holderOf(dir.string(), "/dev/hidraw5").rfind(me, 0), 0u);
}

// A name that exists when the rename comes, whatever was looked at before, is kept: the rename
// fails, told as such, and both files stay as they were.
TEST_F(Files, ARenameNeverReplaces) {
    std::ofstream(dir / "Rain.json") << "rain";
    std::ofstream(dir / "Dry.json") << "dry";
    std::string error;
    bool exists = false;
    EXPECT_FALSE(renameWithoutReplacing((dir / "Rain.json").string(), (dir / "Dry.json").string(), error, &exists));
    EXPECT_TRUE(exists) << error;
    EXPECT_EQ(slurp(dir / "Rain.json"), "rain");
    EXPECT_EQ(slurp(dir / "Dry.json"), "dry");
    EXPECT_TRUE(renameWithoutReplacing((dir / "Rain.json").string(), (dir / "Wet.json").string(), error, &exists)) << error;
    EXPECT_FALSE(exists);
    EXPECT_EQ(slurp(dir / "Wet.json"), "rain");
    EXPECT_FALSE(fs::exists(dir / "Rain.json"));
    EXPECT_FALSE(renameWithoutReplacing((dir / "Rain.json").string(), (dir / "Snow.json").string(), error, &exists));
    EXPECT_FALSE(exists);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(Files, AtomicWritesArePrivateKeepAModeAndCleanUpAfterAKill) {
    const fs::path file = dir / "settings.json";
    std::string error;
    // Kills between write and rename left temporary files, of writes to any name (a backup's
    // name changes every second): the next write into the folder removes them, but not the one
    // of a write still going on (it holds its file's lock), nor a file of another kind.
    std::ofstream(dir / ".zentrove-tmp-AbC123") << "half";
    std::ofstream(dir / ".zentrove-tmp-dEf456") << "another write's, going on";
    std::ofstream(dir / ".zentrove-tmp-keep") << "not ours";
    const int going = open((dir / ".zentrove-tmp-dEf456").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(going, LOCK_EX), 0);
    ASSERT_TRUE(writeFileAtomically(file.string(), "one", error)) << error;
    EXPECT_FALSE(fs::exists(dir / ".zentrove-tmp-AbC123"));
    EXPECT_TRUE(fs::exists(dir / ".zentrove-tmp-dEf456"));
    EXPECT_TRUE(fs::exists(dir / ".zentrove-tmp-keep"));
    close(going);
    // A name at the system's limit (255 bytes) still has room for its temporary file.
    const fs::path longest = dir / std::string(255, 'n');
    ASSERT_TRUE(writeFileAtomically(longest.string(), "long", error)) << error;
    EXPECT_EQ(slurp(longest), "long");
    EXPECT_FALSE(fs::exists(dir / ".zentrove-tmp-dEf456"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(writeFileAtomically(file.string(), "two", error)) << error;
    EXPECT_EQ(slurp(file), "two");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

    // Names that are not a regular file are not replaced.
    mkfifo((dir / "fifo").c_str(), 0600);
    EXPECT_FALSE(writeFileAtomically((dir / "fifo").string(), "x", error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    fs::create_symlink(file, dir / "link");
    EXPECT_FALSE(writeFileAtomically((dir / "link").string(), "x", error));
    EXPECT_NE(error.find("is a symbolic link to " + file.string()), std::string::npos) << error;
    EXPECT_EQ(slurp(file), "two");
}

TEST_F(Files, FoldersWeMakeArePrivateWhateverTheUmask) {
    const mode_t was = umask(0);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    std::string error;
    const bool written = writeFileAtomically((dir / "state/zentrove/backups/11-22/b.txt").string(), "b", error);
    const bool made = makePrivateFolders((dir / "config/zentrove/profiles/").string(), error);
    umask(was);
    ASSERT_TRUE(written && made) << error;
    for (const char* folder : {"state", "state/zentrove", "state/zentrove/backups", "state/zentrove/backups/11-22", "config", "config/zentrove",
                             "config/zentrove/profiles"})
        EXPECT_EQ(fs::status(dir / folder).permissions(), fs::perms::owner_all) << folder;
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::others_read, fs::perms::others_read);  // kept as it was
    EXPECT_EQ(fs::status(dir / "state/zentrove/backups/11-22/b.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // A folder given through a link to one is used; a file in the way is a reason.
    fs::create_directory_symlink(dir / "config", dir / "linked");
    EXPECT_TRUE(writeFileAtomically((dir / "linked/c.json").string(), "c", error)) << error;
    std::ofstream(dir / "plain") << "x";
    EXPECT_FALSE(makePrivateFolders((dir / "plain/sub").string(), error));
    EXPECT_NE(error.find("plain/sub: Not a directory"), std::string::npos) << error;
}

// Processes writing into one folder each clean up the others' dead temporaries as they go: a
// live writer's must never be taken for one.
TEST_F(Files, WritersIntoOneFolderAtOnceAllSucceed) {
    constexpr int kWriters = 4, kFiles = 200;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) != 0) _exit(100);  // released together when the pipe closes
            int failures = 0;
            std::string error;
            for (int i = 0; i < kFiles; ++i) {
                // Names of its own, and one every writer replaces.
                const fs::path name = dir / (i % 4 == 0 ? std::string("shared.json") : std::to_string(w) + "-" + std::to_string(i % 20));
                if (!writeFileAtomically(name.string(), std::string(100, 'a' + static_cast<char>(w)), error)) {
                    if (failures++ == 0) std::fprintf(stderr, "writer %d: %s\n", w, error.c_str());
                }
            }
            _exit(std::min(failures, 99));
        }
        writers.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes of one writer";
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_FALSE(e.path().filename().string().starts_with(".zentrove-tmp-")) << e.path();
    EXPECT_EQ(slurp(dir / "shared.json").size(), 100u);
}

TEST_F(Files, BoundedReads) {
    std::string text, error;
    std::ofstream(dir / "small") << "0123456789";
    ASSERT_TRUE(readBoundedFile((dir / "small").string(), 10, text, error)) << error;
    EXPECT_EQ(text, "0123456789");
    EXPECT_FALSE(readBoundedFile((dir / "small").string(), 9, text, error));
    EXPECT_NE(error.find("is larger than 9 bytes"), std::string::npos) << error;
    EXPECT_FALSE(readBoundedFile("/dev/zero", 1 << 20, text, error));
    EXPECT_NE(error.find("a device"), std::string::npos) << error;
    mkfifo((dir / "fifo").c_str(), 0600);
    EXPECT_FALSE(readBoundedFile((dir / "fifo").string(), 1 << 20, text, error));  // no writer: no hang
    EXPECT_NE(error.find("a FIFO"), std::string::npos) << error;
    // /proc files say they are empty and are read to their end, still bounded.
    ASSERT_TRUE(readBoundedFile("/proc/self/status", 1 << 20, text, error)) << error;
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_FALSE(readBoundedFile("/proc/self/status", 16, text, error));
}

// The XDG variables count only as absolute paths; otherwise the defaults under $HOME.
TEST(UserFolders, XdgVariablesAndTheirDefaults) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* v : {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const char* old = std::getenv(v);
        saved.push_back({v, old != nullptr ? old : "", old != nullptr});
    }
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_STATE_HOME", "/s", 1);
    setenv("XDG_CONFIG_HOME", "relative/c", 1);  // not absolute: ignored
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(userStateHome(), "/s");
    EXPECT_EQ(userConfigHome(), "/home/someone/.config");
    EXPECT_EQ(userLockFolder(), "/tmp/zentrove-" + std::to_string(getuid()));
    unsetenv("XDG_STATE_HOME");
    setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    EXPECT_EQ(userStateHome(), "/home/someone/.local/state");
    EXPECT_EQ(userLockFolder(), "/run/user/7/zentrove");
    for (const Saved& v : saved) {
        if (v.set) setenv(v.name, v.value.c_str(), 1);
        else unsetenv(v.name);
    }
}

}  // namespace
}  // namespace zentrove
