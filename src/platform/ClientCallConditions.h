#pragma once

#include <functional>

namespace tesvira::platform {

// The conditions that calls into the database client library run under on
// this system. On POSIX: a thread-local "C.UTF-8" locale (the client misreads
// its configuration under a Turkish process locale and takes file names and
// passwords as text of the thread's character set), and SIGINT, SIGTERM and
// SIGHUP held back while the library works (the threads it starts inherit
// that). On Windows none is needed (the console's stop events come on a
// thread of their own, names travel as UTF-8): ready, and every call does
// nothing.
class ClientCallConditions {
public:
    // Prepares the conditions; ready() says whether the system could.
    ClientCallConditions() noexcept;
    ~ClientCallConditions();
    ClientCallConditions(const ClientCallConditions&) = delete;
    ClientCallConditions& operator=(const ClientCallConditions&) = delete;

    bool ready() const noexcept { return locale_ != nullptr; }

    // Puts the conditions in place on this thread until leave(); the previous
    // ones are kept for leave() on the thread. Not nested: one enter() at a
    // time per thread (the outermost call scope).
    void enter() const noexcept;
    static void leave() noexcept;

    // Before every call, nested or not: on POSIX errno is cleared, because
    // the library retries some file calls for as long as errno says EINTR,
    // even when the call succeeded, so an EINTR left behind by a signal would
    // make it spin for ever.
    static void beforeEachCall() noexcept;

    // Runs work under the thread locale alone (no signals held back): for the
    // library's own configuration reader, before the first call.
    void withLocale(const std::function<void()>& work) const;

private:
    void* locale_ = nullptr; // the system's locale object
};

} // namespace tesvira::platform
