#pragma once

namespace tesvira {

// "tesvira --set-password": reads the password from standard input, stores it
// and reports on standard output or error. A password longer than an attach
// request carries is refused without reading the rest of it, and when the
// store keeps it waiting (an unlock prompt may be open) it says so. Returns
// the exit status.
int setPasswordCommand();

} // namespace tesvira
