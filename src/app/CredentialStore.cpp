/*
 * Keeps one process-wide pointer to the credential store in use and hands callers a reference, so
 * that they need no null check. Until a store is set they get a fallback whose calls fail at once
 * with the same reason text.
 */
#include "app/CredentialStore.h"

#include <atomic>

namespace tesvira {
namespace {

// A program built without a credential store of its system.
class NoCredentialStore final : public CredentialStore {
public:
    PasswordRead read(const std::string&, std::chrono::milliseconds) override {
        return {PasswordRead::Outcome::StoreUnreachable, {}, kNone};
    }
    std::optional<std::string> write(const std::string&, const std::string&, std::chrono::milliseconds,
                                     const std::function<void()>&) override {
        return kNone;
    }
    PasswordRemoval remove(const std::string&, std::chrono::milliseconds, const std::function<void()>&) override {
        return {PasswordRemoval::Outcome::Failed, kNone};
    }

private:
    static constexpr const char* kNone = "Bu Programda Kimlik Deposu Yok";
};

std::atomic<CredentialStore*> storeInUse{nullptr};

} // namespace

CredentialStore& credentialStore() noexcept {
    if (CredentialStore* store = storeInUse.load()) return *store;
    static NoCredentialStore none;
    return none;
}

// Takes no ownership: the store must outlive its use through credentialStore(). Null brings the
// fallback back.
void setCredentialStore(CredentialStore* store) noexcept { storeInUse.store(store); }

} // namespace tesvira
