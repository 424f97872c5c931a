// Profiles' names: what a new name may be, what a kept file's name may be, and which names are
// one profile.
#include <gtest/gtest.h>

#include <string>

#include "app/files/Profiles.h"

namespace zentrove {
namespace {

std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ProfileNames, NewNamesMeanTheSameOnBothSystemsAndFitAFileName) {
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, four bytes
    const struct {
        std::string name;
        bool kept, made;  // accepted as a kept profile's name, as a new one
        const char* says;
    } cases[] = {
        {times(64, clef), false, false, "at most 250 bytes"},           // 64 characters, 256 bytes
        {times(62, clef) + "ab", true, true, ""},                         // 64 characters, 250 bytes
        {times(63, clef) + "ab", false, false, "at most 64 characters"},  // 65 characters
        {times(64, "\xC3\xA9"), true, true, ""},
        {"CON", true, false, "device"},
        {"nul", true, false, "device"},
        {"Aux.txt", true, false, "device"},
        {"com1", true, false, "device"},
        {"LPT9.old", true, false, "device"},
        {"COM\xC2\xB9", true, false, "device"},  // COM¹
        {"con .x", true, false, "device"},
        {"CONSOLE", true, true, ""},
        {"COM10", true, true, ""},
        {"nullable", true, true, ""},
        {"Rain.CON", true, true, ""},
        {"abc\xE2\x80\xAEtxt", true, false, "direction marks"},  // U+202E
        {"\xE2\x81\xA6x", true, false, "direction marks"},        // U+2066
        {"a\xE2\x80\x8F" "b", true, false, "direction marks"},   // U+200F
        {"a\xD8\x9C" "b", true, false, "direction marks"},       // U+061C
        {"a\xE2\x80\xA8" "b", true, false, "line separators"},   // U+2028
        {"a\xE2\x80\xA9" "b", true, false, "line separators"},   // U+2029
        {"a\xE2\x80\x8D" "b", true, true, ""},                    // U+200D is none of them
        {"Rain.", false, false, "end with a dot"},
    };
    for (const auto& c : cases) {
        const std::string kept = keptProfileNameProblem(c.name), made = profileNameProblem(c.name);
        EXPECT_EQ(kept.empty(), c.kept) << c.name << ": " << kept;
        EXPECT_EQ(made.empty(), c.made) << c.name << ": " << made;
        if (!c.made) {
            EXPECT_NE(made.find(c.says), std::string::npos) << made;
        }
    }
}

TEST(ProfileNames, OneProfileWhateverTheCaseOrComposition) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"Rain Day", "rain day", true},
        {"caf\xC3\xA9", "cafe\xCC\x81", true},           // é precomposed and e + U+0301
        {"CAF\xC3\x89", "cafe\xCC\x81", true},           // É
        {"\xC3\x86r\xC3\xB8", "\xC3\xA6R\xC3\x98", true},  // Ærø, æRØ
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x82o\xCC\x81" "dz\xCC\x81", true},  // Łódź, łódź decomposed
        {"\xC5\xB8", "y\xCC\x88", true},                 // Ÿ, ÿ decomposed
        {"\xC5\xBF", "S", true},                         // ſ folds to s
        {"cafe", "caf\xC3\xA9", false},
        {"Stra\xC3\x9F" "e", "STRASSE", false},
        {"i", "\xC4\xB0", false},                        // İ
        {"Rain", "Rain 2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sameProfileName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace zentrove
