#pragma once
// The survey: one answer per question, no right or wrong; after the last question the
// answers go to the server as one JSON array. A stored survey leads to the reward, a refused
// one starts again at the first question with the server's message.
//
// Nothing typed is lost on the way: an upload that surely never reached the server is sent
// again after doubling pauses while the screen says "上傳中…"; one that may have reached it
// without a readable reply is not repeated blindly — the screen says so and offers to send
// again.
#include <vector>

#include "engine/task.hpp"
#include "keeper/board_keeper.hpp"
#include "platform/http.hpp"

namespace kest::keeper {

class KeeperSurveyManager : public BoardKeeperOf<KeeperSurveyManager> {
public:
    std::vector<std::string> answers;  // answers[i − 1] answers keeper[i]
    // The upload's state line and its send-again control, from the scene (either may be absent).
    engine::Ref<engine::Text> uploadStatus;
    engine::Ref<engine::SceneObject> resendControl;

    void SendQuestion(std::optional<std::string> err = std::nullopt);
    void GetAnswer(std::string answer) override;
    void UploadData();
    engine::Task<> WebPostSurvey(platform::HttpRequest request);
    void GetSessionId(const platform::HeaderList& responseHeaders);

    static constexpr const char* uploadingText = "上傳中…";
    static constexpr const char* unconfirmedText = "無法確認問卷是否送達，請按「再送一次」";

protected:
    void begin() override;

private:
    void showUploadState(const char* text, bool offerResend);
};

}  // namespace kest::keeper
