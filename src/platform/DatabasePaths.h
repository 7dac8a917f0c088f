#pragma once

namespace tesvira::platform {

// What the database's path means on this system.
#ifdef _WIN32
// A drive path ("C:\...") is a file of this computer.
inline constexpr bool kDrivePathsAreLocal = true;
// The path the pharmacy program's database has on every pharmacy's computer:
// the one an unset path= means.
inline constexpr const char* kDefaultDatabasePath = "C:\\KOVRANT\\DATABASE\\ECZANE.FDB";
// The client takes the path, the user's name and the password as UTF-8 only
// when told so (isc_dpb_utf8_filename); otherwise it reads them in the ANSI
// code page, which cannot write every folder name.
inline constexpr bool kClientNeedsUtf8Flag = true;
#else
// A drive path names no file here: a Windows path copied from the pharmacy's
// computer, refused with a message that says so.
inline constexpr bool kDrivePathsAreLocal = false;
// No default: path= is required.
inline constexpr const char* kDefaultDatabasePath = "";
// The client's strings are bytes of the file system's own encoding (UTF-8 on
// a UTF-8 desktop): nothing to say.
inline constexpr bool kClientNeedsUtf8Flag = false;
#endif

} // namespace tesvira::platform
