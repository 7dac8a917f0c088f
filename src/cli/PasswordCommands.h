#pragma once

namespace tesvira {

// The command line's modes for the password in the credential store. Each
// says when the store keeps it waiting (an unlock prompt may be open) and
// returns the exit status.

// "tesvira --set-password": reads the password from standard input, stores it
// and reports on standard output or error. A password longer than an attach
// request carries is refused without reading the rest of it.
int setPasswordCommand();

// "tesvira --forget-password": removes the password from the store, for a
// program being removed or a computer handed on (apt remove leaves the store
// as it is). Says on standard output that it was removed, or that none was
// stored; on standard error why it could not be.
int forgetPasswordCommand();

} // namespace tesvira
