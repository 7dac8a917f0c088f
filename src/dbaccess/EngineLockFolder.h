#pragma once

#include "platform/ClientCallConditions.h"
#include "platform/SharedLibrary.h"

#include <string>

namespace tesvira {

// Where the embedded engine keeps its lock files, chosen once per process
// before the client library's first call (the library reads FIREBIRD_LOCK
// once, when it first reads its configuration).
//
// The engine's own folder is /tmp/firebird, shared by every engine of the
// computer; the Firebird package gives it to the group firebird, and a
// normal user outside that group (or any user, once another one made the
// folder his) cannot use it. Such a user gets a lock folder of his own,
// where that is safe: only when the engine opens a database file
// exclusively (ServerMode Super, Firebird's default), so that no other
// engine, whatever its lock folder, can open the file while this one has
// it, nor this one while another has it. A Classic or SuperClassic engine
// opens the file shared and relies on the common lock folder to keep two
// engines from writing the same pages; with a folder of its own it would
// not, so then the embedded engine is refused with a text saying what
// blocks it and how to mend it (the firebird group).
//
// Left alone: a FIREBIRD_LOCK the user set, root, and a user who can use the
// shared folder (a member of the firebird group, or its owner).
struct EngineLockFolder {
    // The folder this process's engine uses, set in FIREBIRD_LOCK; empty:
    // the engine's own choice, left alone.
    std::string privateFolder;
    // Not empty: the embedded engine must not be used, and this Turkish text
    // says why and what to do (UTF-8, lines joined by CR LF).
    std::string refusal;

    // The engine's shared lock folder.
    static constexpr const char* kSharedFolder = "/tmp/firebird";

    // The choice of this process, made by the first call with the client
    // library just loaded, and the conditions (its thread locale) its
    // configuration is read under; later calls return the same.
    static const EngineLockFolder& choose(platform::LibraryHandle library,
                                          const platform::ClientCallConditions& conditions);
};

} // namespace tesvira
