// Atomic writes on Windows: writers into one folder remove each other's dead temporaries as
// they go, and never a live one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"

namespace zentrove {
namespace {

namespace fs = std::filesystem;

TEST(WinFiles, WritersIntoOneFolderAtOnceAllSucceedAndLeftoversGo) {
    const fs::path dir = fs::temp_directory_path() / "zentrove-winfiles";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / ".zentrove-tmp-000123") << "a killed write's";
    // A handle per file, as in separate processes: sharing is decided per handle. (Names of
    // their own: Windows may refuse two replacements of one name at the same instant.)
    constexpr int kWriters = 4, kFiles = 200;
    std::vector<int> failures(kWriters, 0);
    std::vector<std::string> firstError(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            std::string error;
            for (int i = 0; i < kFiles; ++i) {
                const fs::path name = dir / (std::to_string(w) + "-" + std::to_string(i % 20));
                if (!writeFileAtomically(name.string(), std::string(100, static_cast<char>('a' + w)), error) && failures[w]++ == 0)
                    firstError[w] = error;
            }
        });
    for (std::thread& t : writers) t.join();
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << firstError[w];
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind(".zentrove-tmp-", 0), 0u) << e.path().string();
    EXPECT_EQ(fs::file_size(dir / "3-19"), 100u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zentrove
