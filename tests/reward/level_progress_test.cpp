// The level display after the end of the mission: the member query, level-up and progress
// texts, stars, fireworks and the badges' motions.
#include "reward_fixture.hpp"

namespace kest::testing {
namespace {

// Takes the result screen through the end of the mission and the member answer, then checks what
// the level display makes of them. The level held in the game manager before the answer is
// compared with the level in the answer: a higher one is a level-up with sliding badges, otherwise
// the gold count decides text and stars. The old level therefore has to be set before the answer
// arrives, and endMsn is answered before getMemActInfo. Motions run on stepped frames, so the
// tests count frames instead of waiting.
class LevelProgressTest : public RewardTest {
protected:
    // Opens the screen with the member at `orgLevel`, confirms the end of the mission and
    // answers the member query.
    void finishAt(int orgLevel, const std::string& memberAnswerText) {
        gm.svrMbrInfo->data.level.level = orgLevel;
        open();
        answer("endMsn", FakeHttp::ok(R"({"retCode":0,"response":"ok"})"));
        answer("getMemActInfo?act_id=1", FakeHttp::ok(memberAnswerText));
    }
    // Adds up the three visibility results, so it tells how many stars are shown and not which.
    int starsShown() { return shown("star1") + shown("star2") + shown("star3"); }
    // Looks at levels 1 to 5 only; for level 0 or 6 and above the expected list is empty.
    std::vector<int> badgesShown() {
        std::vector<int> out;
        for (int level = 1; level <= 5; ++level)
            if (shown("level" + std::to_string(level))) out.push_back(level);
        return out;
    }
};

struct Outcome {
    const char* name;
    int orgLevel, level, gold;
    const char* text;
    int stars;
    bool firework, finalFirework;
    std::vector<int> badges;  // shown after the motions have ended
};

TEST_F(LevelProgressTest, TheNewLevelAndGoldDecideTextStarsFireworksAndBadge) {
    // Without a level-up the stars are gold % 3, with 0 shown as three, and the tasks left are 3 -
    // gold % 3: gold 7 gives 1 star and 2 tasks, gold 9 gives 3 and 3. Gold -1 follows the sign of
    // C++'s remainder: -1 % 3 is -1, so 4 tasks and no star. At level 5, gold 15 brings the final
    // firework and gold 16 an ordinary text.
    const Outcome cases[] = {
        {"level-up 1 to 2", 1, 2, 6, "恭喜您升級到 城市行者", 3, true, false, {2}},
        {"level 3, gold 7", 3, 3, 7, "您只需要再完成 2 個任務 就可以升級喔！", 1, false, false, {3}},
        {"level 4, gold 8", 4, 4, 8, "您只需要再完成 1 個任務 就可以升級喔！", 2, false, false, {4}},
        {"level 4, gold 9", 4, 4, 9, "您只需要再完成 3 個任務 就可以升級喔！", 3, false, false, {4}},
        {"level 5, gold 15", 5, 5, 15, "太棒了，您已經完成 所有任務！!", 3, true, true, {5}},
        {"level 5, gold 16", 5, 5, 16, "恭喜您又完成一個任務", 1, false, false, {5}},
        {"level 6, gold 20", 6, 6, 20, "恭喜您又完成一個任務", 2, false, false, {}},
        {"level 6, gold 18", 6, 6, 18, "恭喜您又完成一個任務", 3, false, false, {}},
        {"level-up 5 to 7", 5, 7, 21, "恭喜您升級到 城市行者", 3, true, false, {}},
        {"level-up 0 to 1", 0, 1, 3, "恭喜您升級到 城市行者", 3, true, false, {}},
        {"lower level, gold -1", 2, 1, -1, "您只需要再完成 4 個任務 就可以升級喔！", 0, false, false, {1}},
        {"level 0, gold 0", 0, 0, 0, "您只需要再完成 3 個任務 就可以升級喔！", 3, false, false, {}},
    };
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.name);
        finishAt(c.orgLevel, memberAnswer(c.level, c.gold));
        // Outlasts the longest motion: the old badge leaves over 10 units at 2 units a second,
        // which takes 5 seconds.
        world.stepSeconds(6);
        EXPECT_EQ(text("levelText"), c.text);
        EXPECT_EQ(starsShown(), c.stars);
        EXPECT_EQ(shown("firework"), c.firework);
        EXPECT_EQ(shown("finalFirework"), c.finalFirework);
        EXPECT_EQ(badgesShown(), c.badges);
        // The inequality of two booleans means exactly one holds: the plain level line is logged
        // when there is no level-up, and is absent when there is one.
        EXPECT_TRUE(log.has("level: " + std::to_string(c.level)) != (c.level > c.orgLevel));
        // Leaving the scene and emptying the request list and log keeps one row's requests and
        // lines from satisfying the next row's checks.
        world.loadSceneNow("Empty");
        http.sent.clear();
        log.clear();
    }
}

TEST_F(LevelProgressTest, ALevelUpShowsStarsHalfASecondApartAndSlidesTheBadges) {
    gm.svrMbrInfo->data.level.level = 1;
    open();
    answer("endMsn", FakeHttp::ok("{}"));
    engine::SceneObject& oldBadge = *world.find("level1");
    engine::SceneObject& newBadge = *world.find("level2");
    // Taken before the answer, since the new badge starts its slide 5 units to the left of this
    // place.
    const engine::Vec3 oldPlace = oldBadge.position(), newPlace = newBadge.position();

    answer("getMemActInfo", FakeHttp::ok(memberAnswer(2, 6)));
    EXPECT_TRUE(log.has("Level Up to 2 from 1"));
    EXPECT_EQ(starsShown(), 1);
    // One frame of 1/60 s fixes the steps: 4/60 per frame in, 2/60 per frame out.
    EXPECT_NEAR(newBadge.position().x, newPlace.x - 5 + 4.f / 60, 1e-4f);
    EXPECT_NEAR(oldBadge.position().x, oldPlace.x + 2.f / 60, 1e-4f);
    EXPECT_TRUE(newBadge.activeSelf());
    EXPECT_TRUE(oldBadge.activeSelf());

    // With the frame stepped by the answer this makes 30; the second star comes with frame 31 and
    // the third with frame 61, each 30 frames or half a second after the one before.
    world.stepFrames(29);
    EXPECT_EQ(starsShown(), 1);
    world.stepFrames(1);
    EXPECT_EQ(starsShown(), 2);
    world.stepFrames(30);
    EXPECT_EQ(starsShown(), 3);

    world.stepFrames(13);  // 74 steps of 4/60: one more brings the new badge home
    EXPECT_NEAR(newBadge.position().x, newPlace.x - 4.f / 60, 1e-4f);
    world.stepFrames(2);  // (the sum of float steps may leave a hair for one more frame)
    // Exact equality holds because the badge ends on its place itself and not on the sum of the
    // steps.
    EXPECT_FLOAT_EQ(newBadge.position().x, newPlace.x);
    EXPECT_FLOAT_EQ(newBadge.position().z, newPlace.z);

    // A reference that turns false once the object is destroyed; oldBadge itself must not be
    // touched after that.
    auto oldRef = oldBadge.self();
    // Frames so far are 1 + 29 + 1 + 30 + 13 + 2 = 76, and 223 more make 299 of the 300 that 10
    // units need.
    world.stepFrames(223);  // 299 steps of 2/60: not yet 10 units to the right
    ASSERT_TRUE(oldRef);
    EXPECT_NEAR(oldRef->position().x, oldPlace.x + 10 - 2.f / 60, 1e-3f);
    world.stepFrames(1);
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(world.find("level1"), nullptr);
}

TEST_F(LevelProgressTest, TheNewMemberRecordIsKeptAndStoredLast) {
    const std::string member = R"({"actId":1,"msnId":2,"isSuccess":true,"msg":"ok","data":{"username":"小華","cellphone":"","group":"B"}})";
    finishAt(1, memberAnswer(1, 4, "初階探索者", member));
    EXPECT_TRUE(log.has("mbrInfo: " + memberAnswer(1, 4, "初階探索者", member)));
    // The log gets the whole answer, but the store gets just the member record inside it,
    // character for character.
    EXPECT_EQ(prefs.values["mbrInfo"], member);
    ASSERT_TRUE(gm.mbrInfo);
    EXPECT_EQ(gm.mbrInfo->data.username, "小華");
    ASSERT_TRUE(gm.svrMbrInfo);
    EXPECT_EQ(gm.svrMbrInfo->data.tags.gold, 4);

    // An empty record is applied too: it replaces the stored text and clears the parsed record, so
    // the earlier member does not linger.
    finishAt(1, memberAnswer(1, 4, "初階探索者", ""));
    EXPECT_EQ(prefs.values["mbrInfo"], "");
    EXPECT_FALSE(gm.mbrInfo);
}

TEST_F(LevelProgressTest, TheMemberQueryAlwaysCarriesTheCookieAndIsSentAgainAfterATransportError) {
    prefs.values["COOKIE"] = "";
    open();
    answer("endMsn", FakeHttp::ok("{}"));
    auto* query = http.pending("getMemActInfo?act_id=1");
    ASSERT_NE(query, nullptr);
    // An empty cookie is still sent as a header with an empty value, not left out.
    EXPECT_EQ(query->request.headers, (platform::HeaderList{{"COOKIE", ""}}));
    EXPECT_TRUE(log.has("http://s/api/app/v1/getMemActInfo?act_id=1"));

    // The error carries a readable body on purpose, so a screen that parsed it would show a level
    // text.
    answer("getMemActInfo", FakeHttp::failure("502 Bad Gateway", 502, memberAnswer(3, 9)));
    EXPECT_TRUE(log.has("TGR: www error 502 Bad Gateway"));
    EXPECT_EQ(text("levelText"), "");  // an error answer's body is not read
    // Long enough for the pause before the second try to pass.
    world.stepSeconds(0.5);
    answer("getMemActInfo", FakeHttp::ok(memberAnswer(1, 4)));
    EXPECT_EQ(http.countSent("getMemActInfo"), 2);
    EXPECT_EQ(text("levelText"), "您只需要再完成 2 個任務 就可以升級喔！");
}

TEST_F(LevelProgressTest, ARecordTheStoreRefusesIsLoggedAndTheLevelStillShows) {
    // Set before the answer, because the record is written while the answer is being applied.
    prefs.failWrites = "database or disk is full";
    finishAt(1, memberAnswer(1, 4));
    EXPECT_EQ(text("levelText"), "您只需要再完成 2 個任務 就可以升級喔！");
    EXPECT_TRUE(log.has("Reward: the member record could not be kept: database or disk is full; the stored one stays"));
}

}  // namespace
}  // namespace kest::testing
