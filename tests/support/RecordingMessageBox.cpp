#include "support/RecordingMessageBox.h"

#include "dbaccess/Cp1254.h"

namespace tesvira::test {

void RecordingMessageBox::show(const std::string& text, const std::string& title) {
    messages.push_back({utf8FromCp1254(text), utf8FromCp1254(title)});
    if (whileShown) whileShown();
}

} // namespace tesvira::test
