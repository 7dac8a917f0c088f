#pragma once

#include <cstddef>

namespace tesvira::platform {

// The terminal, for input that must not be shown (a password). The file
// descriptor is the C runtime's (0: standard input).

// True when fd is a terminal.
bool isTerminal(int fd) noexcept;

// The terminal's echo off for the life of the object, on again by whatever
// way the program leaves: at its end, and, should a signal that ends or
// stops the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP) come
// meanwhile, before that signal takes its default action. Its end discards
// what the terminal still holds. Nothing happens when fd is no terminal. One
// at a time in the process. On Windows the console's echo (SetConsoleMode),
// put back by a console control handler that runs before the program's own.
class EchoOff {
public:
    explicit EchoOff(int fd) noexcept;
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_ = -1;
};

// One byte from fd, a read interrupted by a signal made again: 1 when read,
// 0 at the end of input, -1 when the read failed (error: the system's code).
// From a Windows console the typed text comes as UTF-16 and is given out as
// UTF-8, without the CR of the line's end; Ctrl+Z ends the input; Ctrl+C
// fails the read (ERROR_OPERATION_ABORTED) rather than end the input.
int readByte(int fd, char& byte, int& error) noexcept;

} // namespace tesvira::platform
