#pragma once
// The survey: one answer per question, no right or wrong; after the last question the
// answers go to the server as one JSON array. A stored survey leads to the reward, a refused
// one starts again at the first question with the server's message.
//
// Nothing typed is lost on the way: the upload is recorded in the outbox, which sends it again
// after doubling pauses while it surely never reached the server (also after a restart), while
// the screen says "上傳中…"; one that may have reached it without a readable reply is not
// repeated blindly — the screen says so and offers to send again. A reply that comes when
// another mission has taken the screen's place is logged and dropped.
#include <optional>
#include <vector>

#include "engine/task.hpp"
#include "keeper/board_keeper.hpp"
#include "net/requests.hpp"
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
    // Waits for the upload sent for `missionId`; its reply is applied only while that mission
    // is still the one on screen.
    engine::Task<> WebPostSurvey(net::WriteId id, std::int32_t missionId);
    void GetSessionId(const platform::HeaderList& responseHeaders);

    static constexpr const char* uploadingText = "上傳中…";
    static constexpr const char* unconfirmedText = "無法確認問卷是否送達，請按「再送一次」";
    static constexpr const char* refusedText = "伺服器沒有接受問卷，請按「再送一次」";
    static constexpr const char* notRecordedText = "手機儲存空間不足，問卷無法保存，沒有送出；請按「再送一次」";

protected:
    void begin() override;

private:
    void showUploadState(const char* text, bool offerResend);
    // The upload whose outcome is unknown, until the user sends the survey again.
    std::optional<net::WriteId> unconfirmed_;
};

}  // namespace kest::keeper
