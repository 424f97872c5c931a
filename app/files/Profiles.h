#pragma once
// Profiles: named settings kept in the user's configuration folder, one settings file each
// (SettingsFile.h): <configHome>/zentrove/profiles/<name>.json.
// A name is its file's name, so it is checked before any path is made of it: 1 to 64
// characters of UTF-8 and at most 250 bytes (with ".json" a file's name holds 255), none of
// them a control character or one of / \ : * ? " < > |, not starting with a dot or a space,
// not ending with a dot or a space (Windows would drop them). A new name must also mean the
// same on both systems and read as it is: none of Windows' device names (CON, NUL, COM1, ...),
// no direction marks or overrides and no line separators. Names that differ only in case or in
// how an accented letter is composed ("Rain Day", "rain day") are one profile, as they are one
// file where the folder ignores case: saving under one saves over the other, which keeps its name.
#include <optional>
#include <string>
#include <vector>

#include "app/files/SettingsFile.h"

namespace zentrove {

// Why `name` cannot name a new profile; empty when it can.
std::string profileNameProblem(const std::string& name);
// Why `name` cannot be a kept profile's: the file rules alone, so that a file made before the
// rules for new names (or by hand) is still listed, applied, renamed and deleted.
std::string keptProfileNameProblem(const std::string& name);
// Whether two names are one profile: equal after case folding and composition.
bool sameProfileName(const std::string& a, const std::string& b);
// The kept profile that `name` means: its own name when there is one of it, else the one it is
// the same profile as; none when there is none.
std::optional<std::string> keptProfileName(const std::string& configHome, const std::string& name);
std::string profileFolder(const std::string& configHome);
// The file of a name that profileNameProblem accepts.
std::string profilePath(const std::string& configHome, const std::string& name);

struct Profile {
    std::string name;
    std::optional<SettingsFile> settings;  // none: the file cannot be read as settings
    std::string problem;                   // why not, naming the file
};
// The profiles in the folder, by name; files whose names are no profile names are left out.
std::vector<Profile> scanProfiles(const std::string& configHome);
// One profile read; none and `error` when it is missing or cannot be read.
std::optional<SettingsFile> readProfile(const std::string& configHome, const std::string& name, std::string& error,
                                        std::vector<std::string>* warnings = nullptr);

// The changes, for names profileNameProblem accepts (the existing profile's by
// keptProfileNameProblem); a name means the kept profile keptProfileName finds. False and a
// one-line `error` on failure.
bool profileExists(const std::string& configHome, const std::string& name);
// Written atomically, over the profile of the name if there is one.
bool saveProfile(const std::string& configHome, const std::string& name, const SettingsFile& settings, std::string& error);
bool deleteProfile(const std::string& configHome, const std::string& name, std::string& error);
// Refused when `to` names another profile already, even one made meanwhile; the same profile
// under another case is renamed.
bool renameProfile(const std::string& configHome, const std::string& name, const std::string& to, std::string& error);

}  // namespace zentrove
