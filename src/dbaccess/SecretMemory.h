#pragma once

#include <string>

namespace tesvira {

// A password in this process's memory must not reach a core dump, nor a
// debugger of another process. keepSecretsOutOfDumps() makes the process
// non-dumpable (prctl PR_SET_DUMPABLE 0): no core dump is written, and other
// processes of the same user can no longer attach to it or read its memory.
// Call it before a password enters the process; it lasts until the process
// ends or runs another program, and calling it again is harmless.
void keepSecretsOutOfDumps() noexcept;

// Overwrites the text's whole buffer (its capacity, not only its size) with
// zeros in a way the compiler keeps, and leaves it empty.
void wipe(std::string& text) noexcept;

// Wipes the text when the scope ends, however it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) noexcept : text_(text) {}
    ~WipeOnExit() { wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

} // namespace tesvira
