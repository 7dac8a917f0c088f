#pragma once

class QCoreApplication;

// The one QCoreApplication of a test binary without widgets: created on first
// use, ended after the last test.
QCoreApplication& coreApp();
