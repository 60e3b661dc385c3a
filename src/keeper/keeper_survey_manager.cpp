#include "keeper/keeper_survey_manager.hpp"

#include <cmath>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "keeper/answers_text.hpp"
#include "net/backoff.hpp"
#include "net/cookie.hpp"
#include "net/endpoints.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "platform/prefs.hpp"
#include "platform/system.hpp"

namespace kest::keeper {

using flow::GameManager;

void KeeperSurveyManager::begin() {
    answers.assign(keeper().size() - 1, std::string());
    questionIdx = 1;
    showUploadState(nullptr, false);
    SendQuestion();
}

void KeeperSurveyManager::SendQuestion(std::optional<std::string> err) { showQuestion(err, ContentLog::Off); }

void KeeperSurveyManager::GetAnswer(std::string answer) {
    if (refuseEmpty(answer)) return;
    answers.at(std::size_t(questionIdx) - 1) = answer;
    tellBoard("FlyAway", questionIdx);
    if (std::size_t(questionIdx) + 1 < keeper().size()) {
        ++questionIdx;
        SendQuestion();
        return;
    }
    UploadData();
}

void KeeperSurveyManager::UploadData() {
    const std::string text = answersText(answers);
    logLine(text);
    GameManager& gm = GameManager::Instance(world());
    auto& prefs = *world().services().prefs;
    net::Form form;
    form.add("sheetid", keeper().at(0).kpr_content.return_url);
    form.add("user", prefs.get(net::prefkey::fbid));
    form.add("answers", text);
    gm.msnAnswer = text;
    object().start(WebPostSurvey(net::buildRequest(gm.domain, net::Endpoint::Survey, "", &form, prefs)));
}

engine::Task<> KeeperSurveyManager::WebPostSurvey(platform::HttpRequest request) {
    showUploadState(uploadingText, false);
    net::Backoff pause;
    for (;;) {
        platform::HttpRequest attempt = request;
        auto reply = co_await engine::http(std::move(attempt));
        if (!reply.body.empty()) logLine(reply.body);
        std::optional<net::Reg1p5> answer;
        try {
            answer = net::readRecord<net::Reg1p5>(reply.body);
        } catch (const net::ReadError&) {
        }
        if (answer) {
            // A readable reply is the server's word, whatever its status.
            showUploadState(nullptr, false);
            if (answer->isSuccess) {
                logLine("Success!");
                GameManager::Instance(world()).SelectReward();
            } else {
                logLine("Error: " + answer->msg);
                questionIdx = 1;
                SendQuestion(answer->msg.empty() ? std::nullopt : std::optional<std::string>(answer->msg));
            }
            GetSessionId(reply.headers);
            co_return;
        }
        GetSessionId(reply.headers);
        if (!reply.nothingSent) {
            logLine("www error " + (reply.error.empty() ? std::string("unreadable reply") : reply.error) +
                    "; the survey may have arrived, so it waits for the user to send it again");
            showUploadState(unconfirmedText, true);
            co_return;
        }
        const double wait = pause.next(world().services().system->randomUnit());
        logLine("www error " + reply.error + "; the survey never left, sent again in " + std::to_string(std::lround(wait * 1000)) + " ms");
        co_await engine::seconds(wait);
    }
}

void KeeperSurveyManager::GetSessionId(const platform::HeaderList& responseHeaders) {
    net::GetSessionId(responseHeaders, *world().services().prefs);
}

void KeeperSurveyManager::showUploadState(const char* text, bool offerResend) {
    if (auto* line = uploadStatus.get()) {
        line->text = text ? text : "";
        line->object().setActive(text != nullptr);
    }
    if (auto* control = resendControl.get()) control->setActive(offerResend);
}

}  // namespace kest::keeper
