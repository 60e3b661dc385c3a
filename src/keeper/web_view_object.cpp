/*
 * Connects the platform's web view, which may call back on another thread, with the frame loop.
 * Page messages go straight into a locked inbox, and Update moves a limited batch out per frame
 * and hands it to the owner's handler. Load results skip the inbox and are posted to the frame
 * loop, where they first release the hold taken by `load`. `open` has to come first: until then
 * there is neither view nor inbox, and the other calls do nothing.
 */
#include "keeper/web_view_object.hpp"

#include <deque>
#include <mutex>
#include <utility>

#include "engine/frame_callback.hpp"
#include "engine/log.hpp"
#include "engine/world.hpp"

namespace kest::keeper {

// Filled from whatever thread the view calls back on, emptied by the frame loop; shared so
// that a late call after the object has gone finds it still there.
struct WebViewObject::Inbox {
    PageMessageLimits limits;
    std::mutex mutex;
    std::deque<std::string> messages;
    std::size_t bytes = 0;
    std::size_t droppedFull = 0, droppedLong = 0;  // since the last report

    void add(const std::string& message) {
        std::lock_guard lock(mutex);
        // Checked before the room in the queue, so an overlong message counts as too long even
        // when the inbox is full.
        if (message.size() > limits.longest) {
            ++droppedLong;
            return;
        }
        // Either limit closes the inbox. With the default limits, 64 messages of 65536 bytes fill
        // the 4194304 bytes long before 1024 messages wait.
        if (messages.size() >= limits.queued || bytes + message.size() > limits.queuedBytes) {
            ++droppedFull;
            return;
        }
        messages.push_back(message);
        bytes += message.size();
    }
};

bool WebViewObject::open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options) {
    view_ = world().services().webView;
    if (!view_) return false;
    auto self = object().ref<WebViewObject>();
    auto post = world().poster();
    inbox_ = std::make_shared<Inbox>();
    // The inbox keeps its own copy, so changing `limits` after `open` has no effect and the view's
    // thread can read it without a race.
    inbox_->limits = limits;
    onMessage_ = std::move(callbacks.onMessage);
    std::function<void(const std::string&)> toInbox;
    // The callback shares ownership of the inbox and does not touch this object. Without a message
    // handler it stays empty and nothing is queued.
    if (onMessage_) toInbox = [inbox = inbox_](const std::string& message) { inbox->add(message); };
    // A load's end, whichever way, lets go of the hold its load took.
    auto ending = [self](std::function<void(const std::string&)> then) -> std::function<void(const std::string&)> {
        return [self, then = std::move(then)](const std::string& text) {
            // Released before `then` runs, so that a load started by `then` keeps the hold it
            // takes.
            if (WebViewObject* object = self.get()) object->loading_.release();
            if (then) then(text);
        };
    };
    view_->open({std::move(toInbox), engine::onFrameLoop(post, self, ending(std::move(callbacks.onError))),
                 engine::onFrameLoop(post, self, ending(std::move(callbacks.onLoaded))),
                 engine::onFrameLoop(post, self, ending(std::move(callbacks.onUnavailable)))},
                std::move(options));
    return true;
}

void WebViewObject::Update() {
    if (!inbox_) return;
    std::deque<std::string> batch;
    std::size_t droppedFull = 0, droppedLong = 0;
    {
        std::lock_guard lock(inbox_->mutex);
        for (std::size_t bytes = 0; !inbox_->messages.empty() && batch.size() < inbox_->limits.perFrame;) {
            const std::size_t size = inbox_->messages.front().size();
            // The first message passes whatever its size, or it would block the queue for good.
            // With the default 262144 bytes, four messages of 65536 fit exactly and a fifth waits
            // for the next frame.
            if (!batch.empty() && bytes + size > inbox_->limits.bytesPerFrame) break;
            bytes += size;
            inbox_->bytes -= size;
            batch.push_back(std::move(inbox_->messages.front()));
            inbox_->messages.pop_front();
        }
        // Within a second of the last report the counts stay in the inbox and add up for the next
        // one. The start value of -1e9 lets the first report out at once.
        if (world().time() - lastDropReport_ >= 1) {
            droppedFull = std::exchange(inbox_->droppedFull, 0);
            droppedLong = std::exchange(inbox_->droppedLong, 0);
        }
    }
    if (droppedFull + droppedLong > 0) {
        lastDropReport_ = world().time();
        logError("WebViewObject: dropped page messages: " + std::to_string(droppedFull) + " while " +
                 std::to_string(inbox_->limits.queued) + " waited, " + std::to_string(droppedLong) + " longer than " +
                 std::to_string(inbox_->limits.longest) + " bytes");
    }
    auto handle = onMessage_;  // a handler may close the page
    // The lock is free by now, so the view can add messages while the handlers run.
    for (const std::string& message : batch) handle(message);
}

std::size_t WebViewObject::waiting() const {
    if (!inbox_) return 0;
    std::lock_guard lock(inbox_->mutex);
    return inbox_->messages.size();
}

void WebViewObject::setMargins(int left, int top, int right, int bottom) {
    if (view_) view_->setMargins(left, top, right, bottom);
}

void WebViewObject::setVisible(bool visible) {
    if (view_) view_->setVisible(visible);
}

void WebViewObject::load(const std::string& url) {
    if (!view_) return;
    loading_ = world().holdIo();
    view_->load(url);
}

void WebViewObject::evaluateJavaScript(const std::string& script) {
    if (view_) view_->evaluateJavaScript(script);
}

WebViewObject::~WebViewObject() {
    // The view belongs to the world's services, so it is closed here and not deleted. A copy, or
    // an object that was not opened, has none to close.
    if (view_) view_->close();
}

}  // namespace kest::keeper
