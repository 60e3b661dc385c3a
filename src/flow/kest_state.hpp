/*
 * Defines the two sign-in and navigation state enums, whose enumerators carry explicit integer
 * values.
 */
#pragma once

namespace kest::flow {

enum class LoginState { New = 0, Login = 1 };

// The navigation stage.
enum class KestState {
    Main = 0,
    Activity = 1,
    MissionNotBegin = 2,
    Mission = 3,
    Trigger = 4,
    Keeper = 5,
    Reward = 6,
    Redeem = 7,
    Error = 8,
};

}  // namespace kest::flow
