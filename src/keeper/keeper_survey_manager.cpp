/*
 * Takes the user through the entries of keeper() from 1 on, gathers one answer for each and posts
 * them together. begin resets the state; from then on each GetAnswer stores a reply and either
 * shows the next question or calls UploadData. UploadData records the post and starts
 * WebPostSurvey, a task that sleeps until the request settles and then leads to the reward, back
 * to question 1, or to a status line with the send-again control. The steps share questionIdx and
 * answers, and unconfirmed_ carries the id of an upload in doubt over to the next send.
 */
#include "keeper/keeper_survey_manager.hpp"

#include <utility>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "keeper/answers_text.hpp"
#include "net/cookie.hpp"
#include "net/requests.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "platform/prefs.hpp"

namespace kest::keeper {

using flow::GameManager;

void KeeperSurveyManager::begin() {
    // Entry 0 supplies the form's sheetid and is no question, so three entries give two answer
    // slots.
    answers.assign(keeper().size() - 1, std::string());
    questionIdx = 1;
    showUploadState(nullptr, false);
    SendQuestion();
}

void KeeperSurveyManager::SendQuestion(std::optional<std::string> err) { showQuestion(err, ContentLog::Off); }

void KeeperSurveyManager::GetAnswer(std::string answer) {
    if (refuseEmpty(answer)) return;
    // questionIdx counts from 1 and answers from 0: the reply to entry 1 goes into slot 0.
    answers.at(std::size_t(questionIdx) - 1) = answer;
    // Must come before the increment below, because the message carries the index of the question
    // just answered.
    tellBoard("FlyAway", questionIdx);
    // With three entries, index 1 gives 2 < 3 and moves on to entry 2; index 2 gives 3 < 3, which
    // fails, and the upload starts.
    if (std::size_t(questionIdx) + 1 < keeper().size()) {
        ++questionIdx;
        SendQuestion();
        return;
    }
    UploadData();
}

// Builds the form afresh from answers, which a send leaves filled, so calling this again posts the
// same survey without asking anything twice.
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
    auto& requests = net::Requests::Instance(world());
    // Sending again is the user's choice after an unknown outcome: the new upload replaces it.
    if (unconfirmed_) requests.forget(*std::exchange(unconfirmed_, std::nullopt), "the user sends the survey again");
    auto posted = requests.post(
        {.domain = gm.domain, .endpoint = net::Endpoint::Survey, .form = std::move(form), .group = net::missionGroup(gm.selectMsnId)});
    if (!posted) {
        // Nothing left the phone, so sending again is safe.
        showUploadState(notRecordedText, true);
        return;
    }
    // The mission id is fixed at sending time, so that the task can compare it with the mission
    // current when the reply arrives.
    object().start(WebPostSurvey(posted.id, gm.msnInfo ? gm.msnInfo->msn_id : gm.selectMsnId));
}

engine::Task<> KeeperSurveyManager::WebPostSurvey(net::WriteId id, std::int32_t missionId) {
    showUploadState(uploadingText, false);
    auto& requests = net::Requests::Instance(world());
    net::Reply reply = co_await requests.settled(id);
    // The questions on screen are read from the current mission: another one's reply would
    // restart or end a survey it was never sent for.
    const GameManager& gm = GameManager::Instance(world());
    if (const std::int32_t now = gm.msnInfo ? gm.msnInfo->msn_id : -1; now != missionId) {
        logLine("survey: the reply for mission " + std::to_string(missionId) + " came after mission " +
                std::to_string(now) + " took its place; it is dropped (the outbox keeps its outcome)");
        co_return;
    }
    if (!reply.response.body.empty()) logLine(reply.response.body);
    std::optional<net::Reg1p5> answer;
    try {
        // A body that does not parse throws and leaves answer empty, which is what the code
        // further down takes as an unreadable reply.
        answer = net::readRecord<net::Reg1p5>(reply.response.body);
    } catch (const net::ReadError&) {
    }
    if (answer) {
        // A readable reply is the server's word, whatever its status.
        if (reply.outcome == net::Outcome::Unknown) requests.forget(id, "its reply was read: the server has the survey");
        showUploadState(nullptr, false);
        if (answer->isSuccess) {
            logLine("Success!");
            GameManager::Instance(world()).SelectReward();
        } else {
            logLine("Error: " + answer->msg);
            // The old answers stay in place and are overwritten one by one as the questions are
            // asked again.
            questionIdx = 1;
            SendQuestion(answer->msg.empty() ? std::nullopt : std::optional<std::string>(answer->msg));
        }
        GetSessionId(reply.response.headers);
        co_return;
    }
    // Nothing of an unreadable reply is applied, its cookie neither.
    const std::string error = reply.response.error.empty() ? std::string("unreadable reply") : reply.response.error;
    if (reply.outcome == net::Outcome::Refused) {
        logLine("www error " + error + "; the server turned the survey down, the user may send it again");
        showUploadState(refusedText, true);
        co_return;
    }
    logLine("www error " + error + "; the survey may have arrived, so it waits for the user to send it again");
    // Kept so that the next UploadData can have this upload forgotten before it posts the
    // replacement.
    if (reply.outcome == net::Outcome::Unknown) unconfirmed_ = id;
    showUploadState(unconfirmedText, true);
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
