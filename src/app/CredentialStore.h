#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tesvira {

// The password as the program start read it from the credential store, and
// how that went.
struct PasswordRead {
    enum class Outcome {
        // A password was stored and read.
        Read,
        // The store answered that it holds none. A locked keyring answers the
        // same (QtKeychain 0.13 cannot tell the two apart).
        NotFound,
        // The store could not be reached: no session bus, no Secret Service
        // on it, or no answer in time.
        StoreUnreachable,
    };
    Outcome outcome = Outcome::NotFound;
    std::string password; // UTF-8; empty unless read
    std::string reason;   // the store's own explanation when unreachable (UTF-8)
};

// What removing the stored password came to.
struct PasswordRemoval {
    enum class Outcome {
        Removed,
        // The store holds none.
        NotStored,
        // The store is locked (or its unlock was declined): it gives
        // nothing, and what it holds stays there.
        Locked,
        // The store could not be reached or refused; reason says why.
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    std::string reason;
};

// The database password in the operating system's credential store, under
// the service "Tesvira" and the database user's name. Each call waits for
// the store, at most `timeout`. The Linux one (the Secret Service through
// QtKeychain) is keychain/KeychainStore.h; main.cpp sets it.
class CredentialStore {
public:
    static constexpr const char* kService = "Tesvira";
    // Long enough for the user to answer the store's own unlock prompt.
    static constexpr std::chrono::milliseconds kTimeout{60000};

    // After this long without an answer, --set-password says that it waits.
    static constexpr std::chrono::milliseconds kWaitNotice{2000};

    virtual ~CredentialStore() = default;

    // The stored password and how it was obtained; without one the caller
    // connects with an empty password.
    virtual PasswordRead read(const std::string& user, std::chrono::milliseconds timeout = kTimeout) = 0;

    // Stores the password; on failure returns the store's explanation.
    // stillWaiting, when given, is called once if the store has not answered
    // after kWaitNotice.
    virtual std::optional<std::string> write(const std::string& user, const std::string& password,
                                             std::chrono::milliseconds timeout = kTimeout,
                                             const std::function<void()>& stillWaiting = {}) = 0;

    // Removes the stored password. The store is asked first whether it holds
    // one, so that "none there" never depends on how a store answers the
    // removal of nothing. A store that gives none is asked whether it holds
    // one behind a lock: then it is Locked, not NotStored.
    virtual PasswordRemoval remove(const std::string& user, std::chrono::milliseconds timeout = kTimeout,
                                   const std::function<void()>& stillWaiting = {}) = 0;
};

// The program's credential store: the one set with setCredentialStore, else
// one that cannot be reached (a build without a store of its system).
CredentialStore& credentialStore() noexcept;
void setCredentialStore(CredentialStore* store) noexcept;

} // namespace tesvira
