#pragma once
// Profiles: named settings kept in the user's configuration folder, one settings file each
// (SettingsFile.h): <configHome>/zentrove/profiles/<name>.json.
// A name is its file's name, so it is checked before any path is made of it: 1 to 64
// characters of UTF-8, none of them a control character or one of / \ : * ? " < > |, not
// starting with a dot or a space, not ending with a dot or a space (Windows would drop them).
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsFile.h"

namespace zentrove {

// Why `name` cannot name a profile; empty when it can.
std::string profileNameProblem(const std::string& name);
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

// The changes, for names profileNameProblem accepts; false and a one-line `error` on failure.
bool profileExists(const std::string& configHome, const std::string& name);
// Written atomically, over a profile of the name if there is one.
bool saveProfile(const std::string& configHome, const std::string& name, const SettingsFile& settings, std::string& error);
bool deleteProfile(const std::string& configHome, const std::string& name, std::string& error);
// Refused when `to` names a profile already.
bool renameProfile(const std::string& configHome, const std::string& name, const std::string& to, std::string& error);

}  // namespace zentrove
