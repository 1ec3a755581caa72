// Every call that depends on the operating system goes through here, so that a
// second platform can be added beside this one without touching the host.
#pragma once

#include <string>
#include <vector>

namespace vexa::platform {

// The name `app_info` reports: "linux" here.
const char* name();

// The user's profile folder (the home folder), or "" when unknown.
std::string profileFolder();
// The roaming application-data folder: $XDG_CONFIG_HOME, else ~/.config; "" when unknown.
std::string roamingAppDataFolder();
// The user's Documents folder, or "" when unknown.
std::string documentsFolder();
// The user's Desktop and Downloads folders, or "" when unknown.
std::string desktopFolder();
std::string downloadsFolder();
// The full path of the running executable, or "".
std::string executablePath();
// The folder of the running executable (the resource folder), or "".
std::string executableFolder();

// The folders searched for installed programs (agents, git): this process's PATH,
// the login shell's PATH, then the usual per-user bin folders; empty entries
// dropped and each folder kept at its first place.
std::vector<std::string> programSearchPath();
// Computes the slow part of the search path (the login shell's PATH) once, so
// that the first program lookup does not wait for it.
void warmProgramSearchPath();

}  // namespace vexa::platform
