/*
 * Records each message before whileShown runs, so the callback can already read it.
 */
#include "support/RecordingMessageBox.h"

namespace tesvira::test {

void RecordingMessageBox::show(const std::string& text, const std::string& title) {
    messages.push_back({text, title});
    if (whileShown) whileShown();
}

} // namespace tesvira::test
