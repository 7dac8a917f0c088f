#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace tesvira {

// The password dialog on the screen: a small masked input, modal to parent,
// with title "SYSDBA Şifresi" and the given label. Nothing on Cancel. The
// process is made non-dumpable before the first key is typed.
std::optional<std::string> askPasswordOnScreen(QWidget* parent, const QString& label);

} // namespace tesvira
