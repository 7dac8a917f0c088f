/*
 * Obtains the database password from a file or from standard input and returns either the password
 * or a reason for refusing it. Both ways read through readSecretLine with the same byte limit and
 * turn its outcome into a PasswordInput. The file way first goes through the checks PrivateFile
 * made when it was constructed, and reads only if none of them refused.
 */
#include "cli/PasswordInput.h"

#include "cli/TerminalInput.h"
#include "dbaccess/Database.h"
#include "platform/PrivateFile.h"
#include "platform/StandardStreams.h"
#include "platform/SystemErrorText.h"

#include <cstdio>

namespace tesvira {
namespace {

// What the refusal of a line longer than a password can be says of the limit.
std::string tooLongReason() {
    return "bağlantı en çok " + std::to_string(Database::kMaxParameterBytes) + " bayt (UTF-8) taşır";
}

PasswordInput refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

std::string octal(unsigned permissions) {
    char text[8];
    // The mask keeps the permission bits and drops the file type: mode 0100644 is shown as "0644".
    // The result has at most four digits, so it fits the buffer.
    std::snprintf(text, sizeof text, "%04o", permissions & 07777);
    return text;
}

} // namespace

PasswordInput passwordFromFile(const std::string& path) {
    const platform::PrivateFile file(path);
    switch (file.refusal()) {
    case platform::PrivateFile::Refusal::SymbolicLink:
        return refused("şifre dosyası sembolik bağ olamaz: " + path);
    case platform::PrivateFile::Refusal::OpenFailed:
        return refused("şifre dosyası açılamadı: " + path + " (" + platform::systemErrorText(file.error()) + ")");
    case platform::PrivateFile::Refusal::StatusFailed:
        return refused("şifre dosyası okunamadı: " + path + " (" + platform::systemErrorText(file.error()) + ")");
    case platform::PrivateFile::Refusal::NotRegularFile:
        return refused("şifre dosyası düz bir dosya değil: " + path);
    case platform::PrivateFile::Refusal::OtherOwner:
        return refused("şifre dosyası size ait değil: " + path);
    case platform::PrivateFile::Refusal::OpenToOthers:
        return refused("şifre dosyasını başkaları da okuyabilir ya da değiştirebilir (izinleri " +
                       octal(file.permissions()) + "; 0600 ya da 0400 olmalı): " + path);
    case platform::PrivateFile::Refusal::None:
        break;
    }

    // Reads from the descriptor that was checked instead of opening the path again. The null
    // prompt keeps the read silent.
    SecretLine line = readSecretLine(file.fd(), nullptr, Database::kMaxParameterBytes);
    switch (line.outcome) {
    case SecretLine::Outcome::Failed:
        return refused("şifre dosyası okunamadı: " + path + " (" + platform::systemErrorText(line.error) + ")");
    case SecretLine::Outcome::TooLong:
        return refused("şifre dosyasının ilk satırı çok uzun; " + tooLongReason() + ": " + path);
    // An empty file goes on to the same test as a blank first line, since both leave the text
    // empty and get the same refusal.
    case SecretLine::Outcome::NoInput:
    case SecretLine::Outcome::Read:
        break;
    }
    if (line.text.empty()) return refused("şifre dosyasının ilk satırında şifre yok: " + path);
    return {std::move(line.text), {}};
}

PasswordInput passwordFromStandardInput() {
    SecretLine line = readSecretLine(platform::kStandardInput, "SYSDBA şifresi: ", Database::kMaxParameterBytes);
    // The length has its own message, so it is tested first; a failed read, an ended input and an
    // empty line then share one refusal.
    if (line.outcome == SecretLine::Outcome::TooLong) {
        return refused("standart girdideki şifre çok uzun; " + tooLongReason());
    }
    if (line.outcome != SecretLine::Outcome::Read || line.text.empty()) return refused("standart girdide şifre yok");
    return {std::move(line.text), {}};
}

} // namespace tesvira
