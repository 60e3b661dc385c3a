#pragma once
// The words by which the server says what a trigger, a keeper, a question, a reward or a
// mission is. A record keeps the word as sent, so that logs and records written back show it
// unchanged, beside the kind this client makes of it; a word it does not know is Unknown, and
// the record reader says once what becomes of it.
#include <string>
#include <string_view>
#include <utility>

namespace kest::net {

enum class TriggerKind { Unknown, Button, Ar, ArVideo, QrCode };
enum class QrKind { Unknown, Api, Matching };  // what decides on a QR trigger's code
enum class KeeperKind { Unknown, Question, Survey, Mqtt, Photo };
enum class QuestionKind { Unknown, List, Single, Multiple, Question, Nested, Blank };
enum class RewardKind { Unknown, Url, Text, ThirdPartyApi, Point, Medal, Save };
enum class MissionKind { Unknown, Normal, Post };
enum class ReplayKind { Unknown, Once, AgainWithReward };  // how often a mission may be played

template <class E>
struct KindWord {
    E kind;
    std::string_view word;
};

// Each kind's words, and what becomes of a word that is none of them.
template <class E>
struct KindWords;

template <>
struct KindWords<TriggerKind> {
    static constexpr KindWord<TriggerKind> words[] = {
        {TriggerKind::Button, "button"}, {TriggerKind::Ar, "ar"}, {TriggerKind::ArVideo, "ar_video"},
        {TriggerKind::QrCode, "qrcode"}};
    static constexpr std::string_view ifUnknown = "a mission that starts with it opens no trigger screen";
};

template <>
struct KindWords<QrKind> {
    static constexpr KindWord<QrKind> words[] = {{QrKind::Api, "api"}, {QrKind::Matching, "matching"}};
    static constexpr std::string_view ifUnknown = "a QR trigger of it opens no screen and takes no code";
};

template <>
struct KindWords<KeeperKind> {
    static constexpr KindWord<KeeperKind> words[] = {
        {KeeperKind::Question, "question"}, {KeeperKind::Survey, "survey"}, {KeeperKind::Mqtt, "mqtt"},
        {KeeperKind::Photo, "photo"}};
    static constexpr std::string_view ifUnknown = "no keeper screen opens for it; the screen stays as it is";
};

template <>
struct KindWords<QuestionKind> {
    static constexpr KindWord<QuestionKind> words[] = {
        {QuestionKind::List, "list"},         {QuestionKind::Single, "single"}, {QuestionKind::Multiple, "multiple"},
        {QuestionKind::Question, "question"}, {QuestionKind::Nested, "nested"}, {QuestionKind::Blank, "blank"}};
    static constexpr std::string_view ifUnknown = "its board offers no list and no text field and answers an empty text";
};

template <>
struct KindWords<RewardKind> {
    static constexpr KindWord<RewardKind> words[] = {
        {RewardKind::Url, "url"},     {RewardKind::Text, "text"},   {RewardKind::ThirdPartyApi, "3rdPartyApi"},
        {RewardKind::Point, "point"}, {RewardKind::Medal, "medal"}, {RewardKind::Save, "save"}};
    static constexpr std::string_view ifUnknown = "the result screen passes over this reward";
};

template <>
struct KindWords<MissionKind> {
    static constexpr KindWord<MissionKind> words[] = {{MissionKind::Normal, "normal"}, {MissionKind::Post, "post"}};
    static constexpr std::string_view ifUnknown = "the mission opens as a normal one";
};

template <>
struct KindWords<ReplayKind> {
    static constexpr KindWord<ReplayKind> words[] = {{ReplayKind::Once, "once"},
                                                     {ReplayKind::AgainWithReward, "again_with_reward"}};
    static constexpr std::string_view ifUnknown = "played again, it pays no reward and may be tried again";
};

template <class E>
constexpr E kindOf(std::string_view word) {
    for (const auto& known : KindWords<E>::words)
        if (known.word == word) return known.kind;
    return E::Unknown;
}

// A kind with the server's word for it. Made from the word alone, implicitly, as the records
// spell their kinds.
template <class E>
class Kind {
public:
    Kind() = default;
    Kind(std::string text) : text_(std::move(text)), kind_(kindOf<E>(text_)) {}
    Kind(const char* text) : Kind(std::string(text)) {}

    E kind() const { return kind_; }
    const std::string& text() const { return text_; }  // as the server sent it
    bool operator==(E kind) const { return kind_ == kind; }

private:
    std::string text_;
    E kind_ = E::Unknown;
};

}  // namespace kest::net
