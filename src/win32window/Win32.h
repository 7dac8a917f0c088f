#pragma once

// windows.h for the window's code. Its MessageBox macro (MessageBoxW) would
// rename the program's MessageBox interface (import/MessageBox.h): the wide
// call is always named as such here.
#include <windows.h>
#undef MessageBox
