// The level display of the result screen: after the server has confirmed the end of the
// mission, the member's record is fetched again and compared with the level the screen
// opened with.
#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "flow/member_query.hpp"
#include "helpers/scene_parts.hpp"
#include "net/member_record.hpp"
#include "platform/prefs.hpp"
#include "reward/screen_change.hpp"

namespace kest::reward {

using engine::Task;
using engine::Vec3;
using flow::GameManager;
using helpers::show;

namespace {

// At most `step` units along the straight line to `target`, never past it.
Vec3 moveTowards(const Vec3& from, const Vec3& target, float step) {
    const Vec3 rest = target - from;
    const float distance = rest.magnitude();
    if (distance <= step || distance == 0) return target;
    return from + rest * (step / distance);
}

}  // namespace

engine::SceneObject* ScreenChange::badge(int level) const {
    const engine::Ref<engine::SceneObject>* badges[] = {&level1, &level2, &level3, &level4, &level5};
    return level >= 1 && level <= 5 ? badges[level - 1]->get() : nullptr;
}

Task<> ScreenChange::WebQueryMemberInfo() {
    GameManager& gm = GameManager::Instance(world());
    auto answer = co_await flow::queryMember(world(), gm.domain, gm.selectActId, "TGR: www error ", "result screen");
    if (!answer) co_return;
    logLine("mbrInfo: " + answer->body);
    // Read whole above: an unreadable record has ended the task before anything shows.
    const net::SvrMemberInfo& record = answer->info;
    gm.svrMbrInfo = record;
    gm.mbrInfo = answer->member;

    const int level = record.data.level.level;
    const int gold = record.data.tags.gold;
    if (level > orgLevel) {
        logLine("Level Up to " + std::to_string(level) + " from " + std::to_string(orgLevel));
        show(firework);
        if (auto* text = levelText.get()) text->text = "恭喜您升級到 " + record.data.level.name;
        object().start(ShowStars(3));
        if (level >= 2 && level <= 5) {
            object().start(MoveOut(level - 1));
            object().start(MoveIn(level));
        }
    } else {
        showLevel(level, gold);
    }

    net::keepMemberRecord(*world().services().prefs, record.data.mbrInfo, "Reward");
}

void ScreenChange::showLevel(int level, int gold) {
    const int remainder = gold % 3;  // takes the sign of gold
    engine::Text* text = levelText.get();
    if (text)
        text->text = level >= 5 ? "恭喜您又完成一個任務"
                                : "您只需要再完成 " + std::to_string(3 - remainder) + " 個任務 就可以升級喔！";
    if (remainder == 2) {
        object().start(ShowStars(2));
    } else if (remainder == 1) {
        object().start(ShowStars(1));
    } else if (remainder == 0) {
        if (level == 5) {
            show(firework);
            show(finalFirework);
            if (text) text->text = "太棒了，您已經完成 所有任務！!";
        }
        object().start(ShowStars(3));
    }
    logLine("level: " + std::to_string(level));
    if (auto* shown = badge(level)) shown->setActive(true);
}

Task<> ScreenChange::ShowStars(int count) {
    const engine::Ref<engine::SceneObject>* stars[] = {&star1, &star2, &star3};
    for (int n = 1; n <= 3; ++n) {
        if (count < n) co_return;
        show(*stars[n - 1]);
        co_await engine::seconds(0.5);
    }
}

// The step is a distance per frame fixed when the motion starts, so the badge's speed follows
// the frame rate.
Task<> ScreenChange::MoveIn(int level) {
    engine::SceneObject* start = badge(level);
    if (!start) co_return;
    engine::Ref<engine::SceneObject> moving = start->self();
    const float step = 4 * world().deltaTime();
    const Vec3 target = start->position();
    start->setPosition(target - Vec3{5, 0, 0});
    start->setActive(true);
    while (engine::SceneObject* o = moving.get()) {
        o->setPosition(moveTowards(o->position(), target, step));
        if (o->position().x >= target.x) {
            o->setPosition(target);
            co_return;
        }
        co_await engine::nextFrame();
    }
}

Task<> ScreenChange::MoveOut(int level) {
    engine::SceneObject* start = badge(level);
    if (!start) co_return;
    engine::Ref<engine::SceneObject> moving = start->self();
    start->setActive(true);
    const float step = 2 * world().deltaTime();
    const Vec3 target = start->position() + Vec3{10, 0, 0};
    while (engine::SceneObject* o = moving.get()) {
        o->setPosition(moveTowards(o->position(), target, step));
        if (o->position().x >= target.x) {
            world().destroy(*o);
            co_return;
        }
        co_await engine::nextFrame();
    }
}

}  // namespace kest::reward
