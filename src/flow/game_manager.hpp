#pragma once
// The navigation controller: the one object that lives for the whole run. It holds the stage,
// the selected activity and mission with the server's records for them, moves between scenes
// with the Select… operations and runs the fetch tasks, which therefore outlive scene changes.
//
// Its operations live in three files: game_manager.cpp (start-up, stages, scenes, the menu),
// fetching.cpp (the server fetches) and game_manager_tiles.cpp (tiles and the stars).
#include <optional>
#include <string>
#include <type_traits>

#include "engine/elements.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "flow/kest_state.hpp"
#include "net/endpoints.hpp"
#include "net/records.hpp"

namespace kest::flow {

class GameManager : public engine::Singleton<GameManager> {
public:
    static constexpr const char* objectName = "GameManager";

    // ---- fields, in the order the scenes know them
    std::string domain;  // the server base address; taken from the settings when empty at start
    LoginState loginState = LoginState::New;
    KestState state = KestState::Main;
    int selectActId = 1;
    int selectMsnId = -1;
    int firstMsnId = 0;
    int firstMsnDone = 0;
    std::string firstMsnTitle;
    engine::Ref<engine::SceneObject> userMenu;      // not read: the menu is found by name
    engine::Ref<engine::SceneObject> hex;           // the tile template
    engine::Ref<engine::SceneObject> updateButton;  // hidden until an update is forced
    std::string updateUrl;
    engine::Ref<engine::SceneObject> kestLogo;
    float offsetX = 0, offsetY = 0;
    int startX = 0, startY = 0;
    std::optional<net::activityList> acts;
    std::optional<net::activity> actInfo;
    std::optional<net::mission> msnInfo;
    std::string msnAnswer;
    engine::PicturePtr msnBgImage;
    engine::Ref<engine::Image> bgImage;
    engine::PicturePtr newBg;
    float fadeTime = 0.3f;
    std::optional<net::SvrMemberInfo> svrMbrInfo;
    std::optional<net::MemberInfo> mbrInfo;
    float X = 0, Y = 0, Z = 0;

    // The selected mission's first trigger of its first group, which decides its trigger
    // screen; none when the mission has no trigger.
    const net::trigger* firstTrigger() const;

    // ---- hooks
    void Start() override;
    void OnDestroy() override;

    // ---- stages
    void SelectMain();
    void SelectActivity(int activityId);
    void SelectActivity();  // back into the current activity
    void SelectMission(int missionId);
    void SelectTrigger();
    void SelectTrigger1();
    void SelectTriggerQrAPI();
    void SelectTriggerQrMatch();
    void SelectKeeper();
    void SelectReward();
    void SelectUserInfo();
    void SelectRedeem();
    void ToggleUserMenu();
    void FbLogout();
    void VisitAppUpdateWeb();
    // The server no longer knows the session (it answered 401): opens the login scene once, so
    // that a new sign-in replaces the stored cookie. The cookie itself stays until then. `who`
    // names the request in the log line. Requests calls it, once per refused cookie, while
    // this controller lives.
    void SignInAgain(const std::string& who);

    // ---- frame tasks
    engine::Task<> ChangeScene(std::string sceneName);
    engine::Task<> WebCheckAppVersion();
    engine::Task<> WebGetActList();
    engine::Task<> WebGetActInfo(int actId);
    engine::Task<> WebGetMissionList(int actId);
    engine::Task<> WebGetMissionInfo(int missionId);
    engine::Task<> WebQueryMemberInfo();

    // ---- tiles (game_manager_tiles.cpp)
    engine::Task<> CreateHex(int idx, net::mission msn);
    engine::Task<> CreateHex(int idx, net::activity act);
    // Board position (along x, along z) of grid column x and row y.
    std::pair<float, float> HexOffset(int x, int y) const;
    engine::Task<> HexFlyAway();
    engine::Task<> StopParticle();

private:
    // Answers that make tiles or set the background wait for a scene change under way, so that
    // a quick answer lands in the new scene instead of going down with the old one.
    engine::Task<> UntilSceneSettled();
    // Whether `what` (an answer for activity `actId`) came after the user chose another activity
    // or went back to the main board: it would show or lock that screen by this activity's
    // records, so the caller drops it. Logs the drop.
    bool CameLate(int actId, const char* what) const;
    // The user's last choice was the main board, not an activity: the stage cannot tell, as a
    // failed request sets it to Error.
    bool mainBoardChosen_ = true;
    int scenesChanging_ = 0;
    bool signingInAgain_ = false;
    bool handlesSessionExpiry_ = false;  // this controller is the one Requests tells of a 401

    // Sets the stage, sends the tiles away and changes to the scene one frame later.
    void EnterStage(const char* logText, KestState stage, std::string sceneName);
    // How Fetch sends; written with designated initialisers at the call.
    struct FetchOptions {
        const int* id = nullptr;    // read anew for every try and appended in decimal
        bool waitForLogin = false;  // hold the first try until the sign-in is known
        bool errorStage = false;    // a failed try sets the stage to Error
        bool logAddress = false;    // log each try's address after `logPrefix`
        const char* logPrefix = "";
    };
    // Trivially destructible, so that a braced FetchOptions in a co_await expression is safe
    // (see engine/awaitables.hpp on temporaries there).
    static_assert(std::is_trivially_destructible_v<FetchOptions>);
    // Reads `endpoint` through Requests until it is answered; nothing when the session has
    // expired (the login is opening), and the caller ends.
    engine::Task<std::optional<platform::HttpResponse>> Fetch(net::Endpoint endpoint, FetchOptions options);
};

}  // namespace kest::flow
