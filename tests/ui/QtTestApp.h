#pragma once

class QApplication;

// The one QApplication of a test binary: created on first use, ended after the
// last test. Widget tests call it before they build any widget. When no
// platform is named in QT_QPA_PLATFORM it picks "offscreen", so the tests need
// no display.
QApplication& qtApp();
