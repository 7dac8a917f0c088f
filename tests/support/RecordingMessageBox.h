#pragma once

#include "import/MessageBox.h"

#include <functional>
#include <string>
#include <vector>

namespace tesvira::test {

// Messages shown through the shared message box, recorded in order.
// whileShown, when set, runs as each message is recorded, where a real box
// would be on the screen, so a test can look at the program meanwhile.
class RecordingMessageBox : public MessageBox {
public:
    struct Message {
        std::string text;
        std::string title;
    };
    void show(const std::string& text, const std::string& title) override;
    std::vector<Message> messages;
    std::function<void()> whileShown;
};

} // namespace tesvira::test
