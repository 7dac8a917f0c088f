#pragma once

#include "app/CredentialStore.h"

namespace tesvira {

// The credential store of Windows: Credential Manager, a generic credential
// whose target name is "Tesvira/" and the database user's name (service and
// user together name it, as the Linux store's service and key do, so that
// two users' passwords never take each other's place), with that user as
// its user name, kept for this Windows user on this machine
// (CRED_PERSIST_LOCAL_MACHINE: no roaming profile carries it elsewhere), the
// password's UTF-8 bytes as its secret. Credential Manager answers at once
// and has no lock: the timeouts are not needed and stillWaiting is never
// called; a removal is never Locked.
class CredentialManagerStore final : public CredentialStore {
public:
    // The credential's target name for a user.
    static std::string targetName(const std::string& user);

    PasswordRead read(const std::string& user, std::chrono::milliseconds timeout = kTimeout) override;
    std::optional<std::string> write(const std::string& user, const std::string& password,
                                     std::chrono::milliseconds timeout = kTimeout,
                                     const std::function<void()>& stillWaiting = {}) override;
    PasswordRemoval remove(const std::string& user, std::chrono::milliseconds timeout = kTimeout,
                           const std::function<void()>& stillWaiting = {}) override;
};

} // namespace tesvira
