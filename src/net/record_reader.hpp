#pragma once
// Reads activity server answers into records (see records.hpp). Lenient by design: the
// server's fields come and go, so absent, null or unreadable values leave the field's default
// and only a broken answer as a whole is an error.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/records.hpp"

namespace kest::net {

// The answer is not JSON, or its top level is not an object.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No record for an empty text; throws ReadError for a broken answer. Unknown keys are ignored.
// Ill-formed UTF-8 reads as U+FFFD, so one bad byte costs one letter, not the answer.
// A value of the wrong kind is converted where the meaning is plain (numeric text for a number,
// a fraction for an int is truncated, 0/1 or "true"/"false" for a bool, a number for a text);
// otherwise the field keeps its default and one log line names it.
// Instantiated for every record type of records.hpp.
template <class R>
std::optional<R> readRecord(std::string_view text);

// How readAnswer words its ReadError.
struct AnswerWords {
    std::string empty;         // the whole error for an empty answer
    std::string brokenBefore;  // put before the reader's error for a broken answer
    std::string brokenAfter;   // and after it
};

// The record an answer must hold: an empty or broken answer throws ReadError in `words`.
// Instantiated for every record type of records.hpp.
template <class R>
R readAnswer(std::string_view text, const AnswerWords& words);

}  // namespace kest::net
