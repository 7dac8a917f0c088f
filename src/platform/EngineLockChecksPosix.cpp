/*
 * Answers whether this process can work in an existing lock folder, and makes a folder of the
 * user's own. Both judge by the effective user and group ids, the ones the kernel applies when
 * files are opened. The two folder functions share no state.
 */
#include "platform/EngineLockChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <vector>

namespace tesvira::platform {
namespace {

// The effective group is compared on its own because getgroups may leave it out of its list.
bool inGroup(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    }
    return false;
}

// AT_EACCESS asks for the effective ids; plain access() would ask for the real ones.
bool mayUse(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

} // namespace

bool sharedLockFolderUsable(const std::string& folder, const char* groupName) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        // Only a missing folder leads to the group question; any other stat error means unusable.
        if (errno != ENOENT) return false;
        const group* owners = ::getgrnam(groupName);
        return owners && inGroup(owners->gr_gid);
    }
    if (!S_ISDIR(status.st_mode) || !mayUse(folder, R_OK | W_OK | X_OK)) return false;
    const std::string init = folder + "/fb_init";
    return ::access(init.c_str(), F_OK) != 0 || mayUse(init, R_OK | W_OK);
}

OwnLockFolder makeOwnLockFolder(std::string_view name) {
    const uid_t uid = ::geteuid();
    OwnLockFolder own;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    // An unset, relative or foreign runtime folder falls back to /tmp: name "locks" with user id
    // 1000 gives /tmp/locks-1000.
    if (runtime && runtime[0] == '/' && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == uid) {
        own.path = std::string(runtime) + "/" + std::string(name);
    } else {
        own.path = "/tmp/" + std::string(name) + "-" + std::to_string(uid);
    }
    if (::mkdir(own.path.c_str(), 0700) != 0 && errno != EEXIST) {
        own.failure = OwnLockFolder::Failure::NotMade;
        return own;
    }
    // Never a folder that another user made (or a link he put there): his
    // files in it could change this engine's locks.
    if (::lstat(own.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != uid) {
        own.failure = OwnLockFolder::Failure::NotOwned;
        return own;
    }
    // Mode 0750 leaves 050 under this mask and is reset to 0700; 0700 leaves 0.
    if ((status.st_mode & 077) != 0 && ::chmod(own.path.c_str(), 0700) != 0) {
        own.failure = OwnLockFolder::Failure::ModeNotFixed;
    }
    return own;
}

void setEnvironmentVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

} // namespace tesvira::platform
