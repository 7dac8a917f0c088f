/*
 * Stands in for a window in presenter tests by noting each request as a line of text and keeping
 * the resulting state beside it. Answers come from what the test prepared: queued passwords, the
 * two hooks, and the presenter's own reply on closing. Work posted to the window waits in a queue
 * under a mutex until the test drives a round, which runs the queue first and the due repeated
 * actions after it. The callbacks thus run on the thread that handles events, whichever thread
 * posted them.
 */
#include "RecordingView.h"

namespace tesvira::test {

void RecordingView::showStatus(const std::string& text) {
    status = text;
    calls.push_back("status: " + text);
}

void RecordingView::startCounts() {
    counts.clear();
    countsShown = true;
    calls.push_back("counts shown");
}

void RecordingView::showCounts(const std::string& text) {
    counts = text;
    calls.push_back("counts: " + text);
}

void RecordingView::showProgress(std::optional<int> thousandths) {
    // Every line of a run moves the bar: only its showing and hiding are calls.
    if (progress.has_value() != thousandths.has_value()) {
        // The old and new values are compared before the assignment below: nothing, 0, 500,
        // nothing gives one "progress shown" and one "progress hidden".
        calls.push_back(thousandths ? "progress shown" : "progress hidden");
    }
    progress = thousandths;
}

void RecordingView::enableUpdate(bool enabled) {
    updateEnabled = enabled;
    calls.push_back(enabled ? "update: on" : "update: off");
}

void RecordingView::setBusy(bool on) {
    busy = on;
    calls.push_back(on ? "busy: on" : "busy: off");
}

void RecordingView::showGroups(const std::vector<StockGroup>& shownGroups) {
    groups = shownGroups;
    // The choice survives a new list only if its key is still in it: with 30 chosen, groups 10 and
    // 30 keep it, groups 10 and 20 clear it.
    bool kept = false;
    for (const StockGroup& group : groups) kept = kept || (chosen && group.key == *chosen);
    if (!kept) chosen.reset();
    calls.push_back("groups: " + std::to_string(groups.size()));
}

void RecordingView::setChosenGroup(std::optional<std::int32_t> key) {
    // A key that no shown group has leaves nothing chosen, and "chosen: none" is recorded.
    chosen.reset();
    for (const StockGroup& group : groups) {
        if (key && group.key == *key) chosen = key;
    }
    calls.push_back("chosen: " + (chosen ? std::to_string(*chosen) : std::string("none")));
}

std::optional<std::string> RecordingView::askPassword(const std::string& label) {
    calls.push_back("password: " + label);
    // Runs before the answers are looked at, so the hook can still add the one this question
    // takes.
    if (whilePasswordAsked) whilePasswordAsked();
    if (passwords.empty()) return std::nullopt;
    std::optional<std::string> answer = passwords.front();
    passwords.pop_front();
    return answer;
}

void RecordingView::askToStop(const std::string& title, const std::string& text) {
    stopQuestionOpen = true;
    calls.push_back("stop question: " + title + "|" + text);
}

void RecordingView::closeStopQuestion() {
    calls.push_back("close question");
    // Cleared before the presenter hears the answer, so code it runs in turn sees the question as
    // closed.
    stopQuestionOpen = false;
    presenter->stopAnswered(false);
}

bool RecordingView::confirmOpenBoxes() { return onConfirmOpenBoxes && onConfirmOpenBoxes(); }

bool RecordingView::close() {
    const bool accepted = presenter->closeRequested();
    calls.push_back(accepted ? "close: yes" : "close: no");
    closed = closed || accepted;
    return accepted;
}

void RecordingView::post(std::function<void()> action) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(action));
    }
    posted_.notify_one();
}

void RecordingView::handleRound(std::chrono::milliseconds wait) {
    std::deque<std::function<void()>> ready;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.wait_for(lock, wait, [this] { return !queue_.empty(); });
        // Taking the whole queue lets the actions run without the lock: an action may call post()
        // without a deadlock, and what it posts waits for the next round.
        ready.swap(queue_);
    }
    for (const std::function<void()>& action : ready) action();
    const auto now = std::chrono::steady_clock::now();
    // An index, because an action that calls repeat() can reallocate the vector and would
    // invalidate iterators.
    for (std::size_t i = 0; i < repeated_.size(); ++i) {
        if (repeated_[i].due > now) continue;
        // Counted from now, not from the missed time: an action every 100 ms that is 350 ms late
        // runs once, not three times.
        repeated_[i].due = now + repeated_[i].interval;
        // The action may add to the list.
        const std::function<void()> action = repeated_[i].action;
        action();
    }
}

void RecordingView::handleEventsUntil(const std::function<bool()>& done) {
    while (!done()) handleRound(std::chrono::milliseconds(10));
}

void RecordingView::repeat(std::chrono::milliseconds interval, std::function<void()> action) {
    repeated_.push_back({interval, std::move(action), std::chrono::steady_clock::now() + interval});
}

void RecordingView::handleEventsFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) handleRound(std::chrono::milliseconds(10));
}

std::vector<std::string> RecordingView::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        if (call.starts_with(prefix)) found.push_back(call);
    }
    return found;
}

std::vector<std::pair<std::string, std::string>> RecordingView::shown() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& m : boxes.messages) result.emplace_back(m.text, m.title);
    return result;
}

} // namespace tesvira::test
