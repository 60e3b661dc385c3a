// The survey in the real "keeper_survey" scene: answers, the upload's form and answers text,
// and what each kind of reply leads to.
#include "keeper/keeper_survey_manager.hpp"
#include "keeper_fixture.hpp"
#include "net/wire.hpp"

namespace kest::testing {
namespace {

using keeper::KeeperSurveyManager;

// The tests share one path: threeQuestions opens the survey, answerAll fills it in, which starts
// the upload, and reply ends that upload with a chosen response. The fake HTTP layer holds a
// request until it is answered, so a test can look at the scene and at the request in between.
// What follows depends on the reply: the reward, a fresh start, a repeated upload or a button for
// the user.
class SurveyTest : public KeeperTest {
protected:
    // The last argument decides about empty answers: the list question forbids them and the two
    // blank ones allow them.
    void threeQuestions() {
        play("keeper_survey", {question("list", "滿意嗎？", {"是", "否"}, "", "false"),
                               question("blank", "建議", {}, "", "true"),
                               question("blank", "引言", {}, "", "true")});
    }
    // Gives the answers "2", "" and a text with quotes that ends in a backslash, the characters
    // that JSON has to escape. The last submit starts the upload.
    void answerAll() {
        choose(1);
        submit();
        submit();  // left empty, which this question allows
        type("say \"hi\"\\");
        submit();
    }
    KeeperSurveyManager& manager() { return *world.findBehaviour<KeeperSurveyManager>(); }
    engine::SceneObject& status() { return *world.find("UploadStatus"); }
    engine::SceneObject& resend() { return *world.find("ResendButton"); }
    // Needs an upload under way, because the result of pending is used without a null check. The
    // step afterwards lets the survey act on the reply.
    void reply(platform::HttpResponse r) {
        ASSERT_TRUE(http.answer(http.pending("survey")->id, std::move(r)));
        world.step(1.f / 60);
    }
    // Statuses from 400 up also get an error text, such as "422 Error", so the survey sees a body
    // and an error in the same response.
    static platform::HttpResponse withStatus(int status, std::string body) {
        auto r = FakeHttp::ok(std::move(body));
        r.status = status;
        if (status >= 400) r.error = std::to_string(status) + " Error";
        return r;
    }
};

TEST_F(SurveyTest, UploadsTheAnswersAsOneJsonArrayInAFormOfThreeFields) {
    threeQuestions();
    answerAll();
    auto* sent = http.pending("survey");
    ASSERT_NE(sent, nullptr);
    // The empty answer keeps its place in the array, so each position still belongs to its
    // question.
    const std::string answers = R"(["2", "", "say \"hi\"\\"])";
    EXPECT_EQ(sent->request.method, "POST");
    EXPECT_EQ(sent->request.url, "http://s//api/app/v1/survey");
    // The expected body is built with formEncode too, so this pins the three fields, their order
    // and their values, not the encoding itself.
    EXPECT_EQ(sent->request.body, net::formEncode({{"sheetid", "sheet-1"}, {"user", "1000123"}, {"answers", answers}}));
    EXPECT_EQ(sent->request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=abc"}}));
    EXPECT_EQ(gm.msnAnswer, answers);
    EXPECT_TRUE(log.has(answers));
    EXPECT_EQ(keeper::currentBoard(world), nullptr);  // no board while the upload is under way
    EXPECT_TRUE(status().activeSelf());
    EXPECT_EQ(status().get<engine::Text>()->text, "上傳中…");
}

// Three blanks count as empty. This is also the last question, so an accepted answer would have
// started an upload; that none is pending shows the refusal came first.
TEST_F(SurveyTest, AnEmptyAnswerIsRefusedWhereTheQuestionForbidsIt) {
    play("keeper_survey", {question("blank", "必填", {}, "", "false")});
    auto& b = board();
    type("   ");
    submit();
    EXPECT_EQ(errorLine(b), "必須輸入答案“");
    EXPECT_FALSE(b.leaving());
    EXPECT_EQ(http.pending("survey"), nullptr);
}

TEST_F(SurveyTest, AStoredSurveyLeadsToTheRewardAndRefreshesTheCookie) {
    threeQuestions();
    answerAll();
    reply(FakeHttp::ok(R"({"isSuccess":true,"msg":"感謝填寫"})", {{"Set-Cookie", "laravel_session=new; path=/"}}));
    EXPECT_TRUE(log.has("Success!"));
    // Only the name and value are stored; the "; path=/" part is cut off.
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=new");
    EXPECT_FALSE(status().activeSelf());
    world.stepFrames(2);
    EXPECT_EQ(rewardLoads, 1);
}

TEST_F(SurveyTest, ARefusedSurveyStartsAgainWithTheServersMessage) {
    threeQuestions();
    answerAll();
    // A readable reply counts whatever its status.
    reply(withStatus(422, R"({"isSuccess":false,"msg":"答案數量不符"})"));
    EXPECT_TRUE(log.has("Error: 答案數量不符"));
    auto& b = board();
    EXPECT_EQ(b.txtQeustion->text, "滿意嗎？");
    EXPECT_EQ(errorLine(b), "答案數量不符");
    // The index is already one ahead of the question on screen: the first board is open and the
    // index points at the second.
    EXPECT_EQ(manager().questionIdx, 1);
    EXPECT_EQ(manager().answers[2], "say \"hi\"\\");  // kept until answered again
    world.stepFrames(3);
    EXPECT_EQ(rewardLoads, 0);

    // The list is sent on its first entry and the two blank questions allow an empty answer, so
    // three bare submits complete the survey and open a second upload for the reply below.
    submit();
    submit();
    submit();
    reply(FakeHttp::ok(R"({"isSuccess":false})"));
    EXPECT_EQ(errorLine(board()), "(hidden)");  // no message without msg
}

// nothingSent decides this case. The request cannot have reached the server, so repeating it
// cannot store the survey twice, and it happens without asking the user. The pause doubles from
// 0.375 s to 0.75 s, and each is checked from both sides: still one request after 0.3 s, two after
// 0.4 s.
TEST_F(SurveyTest, AnUploadThatNeverLeftIsSentAgainAfterGrowingPauses) {
    threeQuestions();
    answerAll();
    auto refused = FakeHttp::failure("Couldn't connect to server");
    refused.nothingSent = true;
    reply(refused);
    EXPECT_EQ(http.countSent("survey"), 1);
    EXPECT_EQ(status().get<engine::Text>()->text, "上傳中…");
    world.stepSeconds(0.3);  // the first pause is 0.375 s with the fake's jitter
    EXPECT_EQ(http.countSent("survey"), 1);
    world.stepSeconds(0.1);
    EXPECT_EQ(http.countSent("survey"), 2);
    reply(refused);
    world.stepSeconds(0.7);  // then 0.75 s
    EXPECT_EQ(http.countSent("survey"), 2);
    world.stepSeconds(0.1);
    ASSERT_EQ(http.countSent("survey"), 3);
    EXPECT_EQ(http.sent.back().request.body, http.pending("survey")->request.body);
    reply(FakeHttp::ok(R"({"isSuccess":true})"));
    world.stepFrames(2);
    EXPECT_EQ(rewardLoads, 1);
}

// In these cases the server may already have stored the answers, so the survey must not repeat the
// upload by itself. It says that the result is unknown and leaves the decision to the user.
TEST_F(SurveyTest, AnUnconfirmedUploadWaitsForTheUserToSendAgain) {
    const std::pair<const char*, platform::HttpResponse> cases[] = {
        {"broke after sending", FakeHttp::failure("Recv failure: Connection reset by peer")},
        {"unreadable reply", withStatus(502, "<html>Bad Gateway</html>")},
        {"not an object", FakeHttp::ok("[true]")},
    };
    for (const auto& [name, response] : cases) {
        SCOPED_TRACE(name);
        // countSent and the front and back comparison below cover one case at a time, so the
        // requests of the previous case are removed first.
        http.sent.clear();
        threeQuestions();
        answerAll();
        prefs.values["COOKIE"] = "laravel_session=before";
        auto withCookie = response;
        withCookie.headers = {{"Set-Cookie", "laravel_session=from-an-unreadable-reply"}};
        reply(withCookie);
        // Far longer than the pauses of an automatic repeat, so one that was wrongly scheduled
        // would have been sent by now.
        world.stepSeconds(60);
        EXPECT_EQ(http.countSent("survey"), 1);
        EXPECT_EQ(status().get<engine::Text>()->text, KeeperSurveyManager::unconfirmedText);
        EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=before");  // nothing of it is applied
        ASSERT_TRUE(resend().activeSelf());
        EXPECT_EQ(keeper::currentBoard(world), nullptr);

        // The override puts the pointer on the button wherever it lies on screen. Press and
        // release each get their own frame to form a click, and the override is removed so that it
        // does not reach into the next case.
        world.input().setHoverOverride(resend().self());
        world.input().pointerDown({});
        world.step(1.f / 60);
        world.input().pointerUp({});
        world.step(1.f / 60);
        world.input().clearHoverOverride();
        EXPECT_EQ(http.countSent("survey"), 2);
        EXPECT_FALSE(resend().activeSelf());
        // front is the first upload of this case and back the one the user asked for; both must
        // carry the same answers.
        EXPECT_EQ(http.sent.back().request.body, http.sent.front().request.body);
    }
}

TEST_F(SurveyTest, AReplyAfterAnotherMissionTookThePlaceReachesNoKeeper) {
    const std::pair<const char*, std::string> cases[] = {
        {"refused", R"({"isSuccess":false,"msg":"答案數量不符"})"},
        {"stored", R"({"isSuccess":true})"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        // The log is emptied for each case, so the line about the dropped reply cannot be left
        // over from the case before.
        log.clear();
        threeQuestions();
        gm.msnInfo->msn_id = gm.selectMsnId = 3;
        answerAll();
        // A mission read meanwhile (another tile, a code of another mission) replaces it; it has
        // no question, so the sent mission's second question does not exist there.
        net::mission other;
        other.msn_id = gm.selectMsnId = 4;
        other.keeper.push_back({.kpr_type = "question"});
        // Replaced while the upload is still open, so the reply arrives with mission 4 in place
        // although mission 3 sent it.
        gm.msnInfo = other;
        // The counter runs on through both cases, so only its growth after the reply is compared.
        const int rewardsBefore = rewardLoads;
        reply(FakeHttp::ok(body));
        world.stepFrames(3);
        EXPECT_TRUE(log.hasPrefix("survey: the reply for mission 3 came after mission 4 took its place; it is dropped"));
        EXPECT_EQ(log.all().find("ended by an error"), std::string::npos) << log.all();
        EXPECT_EQ(rewardLoads, rewardsBefore) << "mission 4 was led to its result";
        EXPECT_EQ(keeper::currentBoard(world), nullptr) << "mission 3's survey started again over mission 4";
    }
}

}  // namespace
}  // namespace kest::testing
