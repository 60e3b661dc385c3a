#pragma once
// The web page of a "post" mission: the mission's content names a web address, or a page
// shipped with the client, which is copied with its picture and script into the data folder
// and shown from there. The page's messages, load errors and loads go to the log.
#include <string>

#include "engine/elements.hpp"
#include "engine/task.hpp"
#include "keeper/web_view_object.hpp"

namespace kest::keeper {

class WebViewManager : public engine::BehaviourOf<WebViewManager> {
public:
    std::string Url;
    engine::Ref<engine::Text> activity;
    engine::Ref<engine::Text> mission;
    engine::Ref<engine::Text> pageMessage;  // takes the web area's place when no page can be shown
    engine::Ref<WebViewObject> webView;

    void Start() override;
    engine::Task<> StartRoutine();

private:
    void OnPageMessage(const std::string& message);
    void OnLoadError(const std::string& error);
    void OnLoaded(const std::string& url);
    void OnUnavailable(const std::string& reason);
    // Copies the shipped page with its siblings and loads the copy.
    void ShowShippedPage();
    void showInsteadOfPage(const std::string& logText, const std::string& userText);
};

}  // namespace kest::keeper
