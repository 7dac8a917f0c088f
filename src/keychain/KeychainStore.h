#pragma once

#include "app/CredentialStore.h"

namespace tesvira {

// The credential store of a Linux desktop: the Secret Service (gnome-keyring,
// KWallet) through QtKeychain, and through Qt D-Bus for what QtKeychain
// cannot tell (a password kept behind a lock). Its calls run Qt's events
// while they wait; where the program has no Qt application object (the
// command line), the first call makes one of its own, which sets the
// process's locale from the environment as the command line already has.
class KeychainStore final : public CredentialStore {
public:
    PasswordRead read(const std::string& user, std::chrono::milliseconds timeout = kTimeout) override;
    std::optional<std::string> write(const std::string& user, const std::string& password,
                                     std::chrono::milliseconds timeout = kTimeout,
                                     const std::function<void()>& stillWaiting = {}) override;
    PasswordRemoval remove(const std::string& user, std::chrono::milliseconds timeout = kTimeout,
                           const std::function<void()>& stillWaiting = {}) override;
};

} // namespace tesvira
