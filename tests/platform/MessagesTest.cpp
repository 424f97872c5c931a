// The message catalog: which language a system's preferences choose, the plural forms, the
// values put into a text, and texts looked up in the catalogs the program carries.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Messages.h"

namespace zentrove {
namespace {

TEST(Messages, TheFirstPreferenceWithACatalogIsTaken) {
    const std::vector<std::string> available{"de", "ja", "pt_BR", "zh_CN"};
    struct Case {
        std::vector<std::string> preferences;
        const char* chosen;
    };
    const Case cases[] = {
        {{"de_AT.UTF-8"}, "de"},
        {{"de-CH"}, "de"},
        {{"DE_de"}, "de"},
        {{"ja_JP.eucJP@private"}, "ja"},
        {{"pt_PT"}, "pt_BR"},
        {{"pt-BR"}, "pt_BR"},
        {{"zh_CN.UTF-8"}, "zh_CN"},
        {{"zh-Hans-HK"}, "zh_CN"},
        {{"zh_SG"}, "zh_CN"},
        {{"zh_TW", "ja"}, "ja"},       // traditional Chinese has no catalog: the next one
        {{"zh-Hant-CN", "de"}, "de"},
        {{"sv_SE", "", "de"}, "de"},   // one without a catalog, an empty entry: passed over
        {{"en_GB", "de"}, ""},         // English is a language the program speaks
        {{"C", "de"}, ""},
        {{"POSIX"}, ""},
        {{"fr_FR"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& p : c.preferences) shown += p + ":";
        EXPECT_EQ(pickLanguage(c.preferences, available), c.chosen) << shown;
    }
}

TEST(Messages, PluralFormsFollowEachLanguagesRule) {
    struct Case {
        const char* language;
        long long n;
        int form;
    };
    const Case cases[] = {
        {"", 1, 0},     {"", 0, 1},     {"", 2, 1},     {"de", 1, 0},   {"de", 0, 1},   {"fr", 0, 0},  {"fr", 1, 0},
        {"fr", 2, 1},   {"pt_BR", 1, 0}, {"ja", 5, 0},  {"zh_CN", 1, 0}, {"ru", 1, 0},  {"ru", 21, 0}, {"ru", 11, 2},
        {"ru", 2, 1},   {"ru", 24, 1},  {"ru", 12, 2},  {"ru", 5, 2},    {"ru", 111, 2}, {"pl", 1, 0},  {"pl", 21, 2},
        {"pl", 22, 1},  {"pl", 12, 2},  {"pl", 5, 2},   {"pl", 104, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(pluralIndex(c.language, c.n), c.form) << c.language << " " << c.n;
}

TEST(Messages, ValuesGoWhereTheirNumbersStand) {
    const std::string values[] = {"A", "B"};
    EXPECT_EQ(fill("%2 before %1", values, 2), "B before A");
    EXPECT_EQ(fill("50 % of %1, 100%", values, 2), "50 % of A, 100%");  // a percent sign is itself
    EXPECT_EQ(fill("%3 stays, %1%1", values, 2), "%3 stays, AA");
    EXPECT_EQ(fill("ends with %", values, 2), "ends with %");
    EXPECT_EQ(tr("%1 of %2", 3, "the set"), "3 of the set");
}

// The catalogs the program carries, in English (the default) and in each of its languages.
TEST(Messages, TextsAreLookedUpInTheChosenLanguageAndEnglishIsTheDefault) {
    chooseLanguage({"C"});
    EXPECT_EQ(languageInUse(), "");
    EXPECT_STREQ(tr("Apply"), "Apply");
    EXPECT_EQ(trn("%1 joystick axis", "%1 joystick axes", 1), "1 joystick axis");
    EXPECT_EQ(trn("%1 joystick axis", "%1 joystick axes", 3), "3 joystick axes");
    for (const std::string& language : catalogLanguages()) {
        SCOPED_TRACE(language);
        chooseLanguage({language + ".UTF-8"});
        EXPECT_EQ(languageInUse(), language);
        EXPECT_STRNE(tr("Apply"), "Apply");
        EXPECT_STREQ(tr("a text no catalog has"), "a text no catalog has");
        const std::string translated = tr("Brake force %1: full braking at %2 % of the\nbrake pedal's travel.", 61, 87);
        EXPECT_NE(translated.find("61"), std::string::npos);
        EXPECT_NE(translated.find("87"), std::string::npos);
        EXPECT_NE(trn("%1 joystick axis", "%1 joystick axes", 5).find('5'), std::string::npos);
    }
    chooseLanguage({});
    EXPECT_STREQ(tr("Apply"), "Apply");
}

}  // namespace
}  // namespace zentrove
