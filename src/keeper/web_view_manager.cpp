/*
 * Chooses what the web screen of a mission shows: a web address, a shipped page copied to the data
 * folder, or a message in its place. Start launches StartRoutine, which fills the two titles,
 * opens the web view with four callbacks, then loads the address or goes on to ShowShippedPage.
 * The view must be opened before a load, as WebViewObject::load does nothing without one. A
 * refused address or a failed copy ends in showInsteadOfPage, while a load error is only logged.
 */
#include "keeper/web_view_manager.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "keeper/page_paths.hpp"
#include "platform/system.hpp"

namespace kest::keeper {

namespace fs = std::filesystem;
using engine::Task;
using flow::GameManager;

namespace {

std::string spacesEscaped(std::string address) {
    // The search goes on 3 characters later, past the `%20` just written: "a b" becomes "a%20b"
    // and the next look starts at `b`.
    for (std::size_t at = address.find(' '); at != std::string::npos; at = address.find(' ', at + 3))
        address.replace(at, 1, "%20");
    return address;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    // Resuming after the inserted text keeps a `to` that contains `from` from being replaced
    // again. `from` must not be empty: it would match at every position and the loop would not
    // end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The bytes of a file, or nullopt when it cannot be read.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the file below does not open and
    // the stream's state reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The closing `undefined` makes the script's own value undefined instead of whatever postMessage
// returns.
constexpr const char* kUserAgentScript = "window.webkit.messageHandlers.kest.postMessage('ua=' + navigator.userAgent); undefined";
constexpr const char* kCannotShow = "無法顯示此網頁";
constexpr const char* kNoWebEngine = "無法開啟網頁，請更新應用程式或呼叫技術支援。請按「返回」回到活動。";

}  // namespace

void WebViewManager::Start() { object().start(StartRoutine()); }

Task<> WebViewManager::StartRoutine() {
    auto& gm = GameManager::Instance(world());
    Url = gm.msnInfo ? gm.msnInfo->msn_content : std::string();
    if (auto* t = activity.get()) t->text = withoutWhiteSpace(gm.actInfo ? gm.actInfo->act_name : std::string());
    if (auto* t = mission.get()) t->text = withoutWhiteSpace(gm.msnInfo ? gm.msnInfo->msn_name : std::string());

    auto& holder = world().create("WebViewObject");
    webView = holder.add<WebViewObject>().object().ref<WebViewObject>();
    auto self = object().ref<WebViewManager>();
    // Turns a member function into a callback that looks the manager up at each call, so a call
    // that comes after the manager has gone does nothing.
    auto relay = [self](void (WebViewManager::*handler)(const std::string&)) {
        return [self, handler](const std::string& text) {
            if (auto* m = self.get()) (m->*handler)(text);
        };
    };
    if (!webView->open({relay(&WebViewManager::OnPageMessage), relay(&WebViewManager::OnLoadError),
                        relay(&WebViewManager::OnLoaded), relay(&WebViewManager::OnUnavailable)},
                       platform::WebViewOptions{.transparent = false, .userAgent = ""})) {
        showInsteadOfPage("WebViewManager: the client has no web view; the page is not shown", kCannotShow);
        co_return;
    }
    const double height = world().screen().height;
    // Keeps 12 percent of the screen height free above and below the page: a height of 1920 gives
    // 230.4, rounded to 230.
    const int margin = int(std::lround(height * 0.12));
    webView->setMargins(0, margin, 0, margin);
    webView->setVisible(true);

    if (Url.starts_with("http")) {
        if (!Url.starts_with("http://") && !Url.starts_with("https://")) {
            showInsteadOfPage("WebViewManager: refused the address " + Url + ": only http and https are loaded",
                              kCannotShow);
            co_return;
        }
        webView->load(spacesEscaped(Url));
        co_return;
    }
    ShowShippedPage();
}

void WebViewManager::ShowShippedPage() {
    auto* system = world().services().system;
    // The page comes last so that its picture and script are already in the data folder when it is
    // loaded.
    for (const char* extension : {".jpg", ".js", ".html"}) {
        const bool page = std::string_view(extension) == ".html";
        // With the Url "quiz/a.html" the three passes handle "quiz/a.jpg", "quiz/a.js" and
        // "quiz/a.html".
        const std::string p = replacedAll(Url, ".html", extension);
        auto source = insideFolder(system->shippedDataPath(), p);
        auto target = insideFolder(system->writableDataPath(), p);
        if (!source || !target) {
            showInsteadOfPage("WebViewManager: refused the page path " + Url +
                                  ": it leads out of the shipped and data folders; nothing is copied",
                              "網頁位址不正確，無法開啟");
            return;
        }
        // The shipped folder is a folder of files here, never inside a package.
        std::optional<std::string> bytes = readFile(*source);
        if (!bytes) {
            // A page without a picture or a script of its own is normal.
            if (!page) continue;
            showInsteadOfPage("WebViewManager: cannot read the page " + source->string() + "; no page is shown",
                              kCannotShow);
            return;
        }
        // A missing picture or script is skipped, but one that was read and cannot be written
        // stops the page as well.
        if (!writeFile(*target, *bytes)) {
            showInsteadOfPage("WebViewManager: cannot write " + target->string() + "; the page is not shown",
                              kCannotShow);
            return;
        }
        if (page) webView->load(spacesEscaped("file://" + target->string()));
    }
}

void WebViewManager::OnPageMessage(const std::string& message) { logLine("CallFromJS[" + message + "]"); }

void WebViewManager::OnLoadError(const std::string& error) { logLine("CallOnError[" + error + "]"); }

void WebViewManager::OnLoaded(const std::string& url) {
    logLine("CallOnLoaded[" + url + "]");
    if (auto* view = webView.get()) view->evaluateJavaScript(kUserAgentScript);
}

void WebViewManager::OnUnavailable(const std::string& reason) {
    showInsteadOfPage("WebViewManager: no web engine (" + reason + "); the page is not shown, the back control stays",
                      kNoWebEngine);
}

// Each failure ends here: the details go to the log and the person sees the short text. Without a
// `pageMessage` the view is still hidden and only the log tells why.
void WebViewManager::showInsteadOfPage(const std::string& logText, const std::string& userText) {
    logError(logText);
    if (auto* view = webView.get()) view->setVisible(false);
    if (auto* t = pageMessage.get()) {
        t->text = userText;
        t->object().setActive(true);
    }
}

}  // namespace kest::keeper
