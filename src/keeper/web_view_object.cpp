#include "keeper/web_view_object.hpp"

#include "engine/frame_callback.hpp"
#include "engine/world.hpp"

namespace kest::keeper {

bool WebViewObject::open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options) {
    view_ = world().services().webView;
    if (!view_) return false;
    auto self = object().ref<WebViewObject>();
    auto post = world().poster();
    view_->open({engine::onFrameLoop(post, self, std::move(callbacks.onMessage)),
                 engine::onFrameLoop(post, self, std::move(callbacks.onError)),
                 engine::onFrameLoop(post, self, std::move(callbacks.onLoaded))},
                std::move(options));
    return true;
}

void WebViewObject::setMargins(int left, int top, int right, int bottom) {
    if (view_) view_->setMargins(left, top, right, bottom);
}

void WebViewObject::setVisible(bool visible) {
    if (view_) view_->setVisible(visible);
}

void WebViewObject::load(const std::string& url) {
    if (view_) view_->load(url);
}

void WebViewObject::evaluateJavaScript(const std::string& script) {
    if (view_) view_->evaluateJavaScript(script);
}

WebViewObject::~WebViewObject() {
    if (view_) view_->close();
}

}  // namespace kest::keeper
