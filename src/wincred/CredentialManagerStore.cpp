/*
 * Keeps one password for each user as a generic credential in the Windows Credential Manager.
 * Reading, writing and removing build the same target name from the user, which is how they meet
 * at the same entry. An entry that does not exist is reported apart from a store that failed,
 * whose system error text goes to the caller. Credentials read from the store are wiped before
 * their memory is given back.
 */
#include "wincred/CredentialManagerStore.h"

#include "dbaccess/SecretMemory.h"
#include "platform/ProcessSecrets.h"
#include "platform/SystemErrorText.h"
#include "platform/WindowsText.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

namespace tesvira {
namespace {

std::wstring wideTarget(const std::string& user) {
    return platform::windows::wideFromUtf8(CredentialManagerStore::targetName(user));
}

std::string errorText(DWORD error) { return platform::systemErrorText(static_cast<int>(error)); }

// The stored credential, or nullptr and the error code.
PCREDENTIALW readCredential(const std::string& user, DWORD& error) {
    // CredReadW allocates the credential, so a caller that gets one must pass it to release. The
    // error is set only on failure, and read before another call can replace it.
    PCREDENTIALW credential = nullptr;
    const std::wstring target = wideTarget(user);
    if (::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) return credential;
    error = ::GetLastError();
    return nullptr;
}

// Gives the credential back with its secret overwritten.
void release(PCREDENTIALW credential) {
    // The wipe has to come before CredFree, after which the memory is no longer ours. An empty
    // secret has nothing to overwrite.
    if (credential->CredentialBlob != nullptr && credential->CredentialBlobSize > 0) {
        platform::wipeMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    }
    ::CredFree(credential);
}

} // namespace

// The user SYSDBA gives kService followed by "/SYSDBA". Entries are found by this name alone, so
// changing its form would leave stored passwords out of reach.
std::string CredentialManagerStore::targetName(const std::string& user) { return std::string(kService) + "/" + user; }

PasswordRead CredentialManagerStore::read(const std::string& user, std::chrono::milliseconds /*timeout*/) {
    keepSecretsOutOfDumps();
    PasswordRead result;
    DWORD error = 0;
    PCREDENTIALW credential = readCredential(user, error);
    if (credential == nullptr) {
        if (error == ERROR_NOT_FOUND) {
            result.outcome = PasswordRead::Outcome::NotFound;
        } else {
            // ERROR_NO_SUCH_LOGON_SESSION: a session without a credential
            // set (a service's, a network logon's).
            result.outcome = PasswordRead::Outcome::StoreUnreachable;
            result.reason = errorText(error);
        }
        return result;
    }
    result.outcome = PasswordRead::Outcome::Read;
    // The blob is counted bytes without a terminator, so its size must be given. The bytes come
    // back as write stored them, with no conversion.
    result.password.assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    release(credential);
    return result;
}

std::optional<std::string> CredentialManagerStore::write(const std::string& user, const std::string& password,
                                                         std::chrono::milliseconds /*timeout*/,
                                                         const std::function<void()>& /*stillWaiting*/) {
    // Counts bytes, not characters: a UTF-8 "ş" takes two. A password of exactly the limit passes.
    if (password.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        return "Parola Kimlik Yöneticisi İçin Çok Uzun (En Çok " + std::to_string(CRED_MAX_CREDENTIAL_BLOB_SIZE) +
               " Bayt)";
    }
    // Not const, as CREDENTIALW takes writable pointers; both strings must live until CredWriteW
    // returns.
    std::wstring target = wideTarget(user);
    std::wstring userName = platform::windows::wideFromUtf8(user);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = userName.data();
    // The entry outlasts the logon session and is seen by the same Windows user's later sessions
    // on this computer, not on others.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // The caller's own bytes: no copy of the password to wipe.
    credential.CredentialBlobSize = static_cast<DWORD>(password.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(password.data()));
    // An existing entry with this target and type is replaced. No value means success, a string is
    // the error.
    if (::CredWriteW(&credential, 0)) return std::nullopt;
    return errorText(::GetLastError());
}

PasswordRemoval CredentialManagerStore::remove(const std::string& user, std::chrono::milliseconds /*timeout*/,
                                               const std::function<void()>& /*stillWaiting*/) {
    DWORD error = 0;
    // Only the entry's presence matters here, so the secret is wiped at once. A failed lookup
    // returns without trying to delete.
    if (PCREDENTIALW credential = readCredential(user, error)) {
        release(credential);
    } else if (error == ERROR_NOT_FOUND) {
        return {PasswordRemoval::Outcome::NotStored, {}};
    } else {
        return {PasswordRemoval::Outcome::Failed, errorText(error)};
    }
    const std::wstring target = wideTarget(user);
    if (::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) return {PasswordRemoval::Outcome::Removed, {}};
    error = ::GetLastError();
    // The entry can disappear between the lookup and the deletion; that counts as not stored, not
    // as a failure.
    if (error == ERROR_NOT_FOUND) return {PasswordRemoval::Outcome::NotStored, {}};
    return {PasswordRemoval::Outcome::Failed, errorText(error)};
}

} // namespace tesvira
