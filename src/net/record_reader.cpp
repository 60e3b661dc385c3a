/*
 * Parses a JSON answer and fills a record from it by recursion over the record's type. readRecord
 * checks the answer as a whole, then describe calls a FieldReader for each field; that looks up
 * the key and passes the value to the readValue overload for the field's type, which for a nested
 * record starts a new FieldReader. Trouble with a single value goes to the log through
 * keepDefault, while a broken answer is thrown as ReadError. readAnswer adds the caller's wording
 * and refuses an empty text.
 */
#include "net/record_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "net/record_fields.hpp"
#include "net/utf8.hpp"

namespace kest::net {
namespace {

using nlohmann::json;

void keepDefault(const std::string& field, std::string_view problem) {
    logError("net: record field " + field + ": " + std::string(problem) + "; default kept");
}

void keepDefault(const std::string& field, std::string_view expected, const json& value) {
    keepDefault(field, std::string(expected) + " expected, got " + value.type_name());
}

// A JSON number, or a text that is nothing but a number.
std::optional<double> numberIn(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character that does not fit, so the end is checked too: "12"
    // gives 12, "12m" is refused. It also accepts "inf" and "nan", which isfinite turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// Declared up front: the visitor below calls them for fields of any type.
void readValue(const json& value, std::int32_t& out, const std::string& field);
void readValue(const json& value, float& out, const std::string& field);
void readValue(const json& value, bool& out, const std::string& field);
void readValue(const json& value, std::string& out, const std::string& field);
template <class E>
void readValue(const json& value, Kind<E>& out, const std::string& field);
template <class T>
void readValue(const json& value, std::vector<T>& out, const std::string& field);
template <Record R>
void readValue(const json& value, R& out, const std::string& field);

class FieldReader {
public:
    FieldReader(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    template <class T>
    void operator()(const char* key, T& field) {
        const auto found = object_.find(key);
        if (found == object_.end() || found->is_null()) return;
        // At the top the path is empty and the key data is named "data"; a url inside it becomes
        // "data.url".
        readValue(*found, field, path_.empty() ? std::string(key) : path_ + "." + key);
    }

private:
    // Held by reference, so the parsed JSON must outlive the reader.
    const json& object_;
    std::string path_;  // where the object sits in the answer, for the log lines
};

void readValue(const json& value, std::int32_t& out, const std::string& field) {
    const auto number = numberIn(value);
    if (!number) return keepDefault(field, "a number", value);
    // Cut before the range check, so 2147483647.9 still fits as 2147483647 while 2147483648 is
    // refused. The check has to precede the cast, which is undefined for a value outside the int
    // range.
    const double whole = std::trunc(*number);
    if (whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max()) {
        return keepDefault(field, "number out of the int range");
    }
    out = static_cast<std::int32_t>(whole);
}

void readValue(const json& value, float& out, const std::string& field) {
    const auto number = numberIn(value);
    if (!number) return keepDefault(field, "a number", value);
    // Compared as a double, since casting a value beyond the float range is undefined; 1e39 ends
    // here.
    if (std::abs(*number) > std::numeric_limits<float>::max()) {
        return keepDefault(field, "number out of the float range");
    }
    out = static_cast<float>(*number);
}

void readValue(const json& value, bool& out, const std::string& field) {
    // Numbers are compared by value, so 1.0 counts as true and 2 is refused; texts must match in
    // lower case, so "True" is refused.
    if (value.is_boolean()) {
        out = value.get<bool>();
    } else if (value.is_number() && (value == 0 || value == 1)) {
        out = value == 1;
    } else if (value == "true" || value == "false") {
        out = value == "true";
    } else {
        keepDefault(field, "a bool", value);
    }
}

void readValue(const json& value, std::string& out, const std::string& field) {
    if (value.is_string()) {
        out = value.get<std::string>();
    } else if (value.is_number()) {
        // Written out from the parsed number, not copied from the answer: 1.50 becomes "1.5".
        out = value.dump();
    } else {
        keepDefault(field, "a text", value);
    }
}

// A kind is read as a text. An empty text names no kind, as an absent key does; any other
// word the client does not know is said here, once, with what becomes of it.
template <class E>
void readValue(const json& value, Kind<E>& out, const std::string& field) {
    std::string text;
    readValue(value, text, field);
    out = Kind<E>(std::move(text));
    if (out == E::Unknown && !out.text().empty()) {
        logError("net: record field " + field + ": unknown kind \"" + out.text() + "\"; " +
                 std::string(KindWords<E>::ifUnknown));
    }
}

template <class T>
void readValue(const json& value, std::vector<T>& out, const std::string& field) {
    if (!value.is_array()) return keepDefault(field, "an array", value);
    // Sized to the array first, so a null element leaves an entry in its place and later ones keep
    // their index: [7, null, 9] gives three entries.
    out.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_null()) readValue(value[i], out[i], field + "[" + std::to_string(i) + "]");
    }
}

template <Record R>
void readValue(const json& value, R& out, const std::string& field) {
    if (!value.is_object()) return keepDefault(field, "an object", value);
    FieldReader reader(value, field);
    describe(reader, out);
}

}  // namespace

template <class R>
std::optional<R> readRecord(std::string_view text) {
    if (text.empty()) return std::nullopt;
    json root;
    try {
        const std::string readable = lenientUtf8(text);
        root = json::parse(readable);
    } catch (const json::exception& e) {  // syntax errors and numbers beyond a double
        throw ReadError(std::string("answer is not JSON: ") + e.what());
    }
    if (!root.is_object()) {
        throw ReadError(std::string("answer is a JSON ") + root.type_name() + ", not an object");
    }
    R record;
    FieldReader reader(root, {});
    describe(reader, record);
    return record;
}

template <class R>
R readAnswer(std::string_view text, const AnswerWords& words) {
    std::optional<R> record;
    try {
        record = readRecord<R>(text);
    } catch (const ReadError& e) {
        throw ReadError(words.brokenBefore + e.what() + words.brokenAfter);
    }
    // An empty text arrives here as no record and not as an exception, so its message gets neither
    // brokenBefore nor brokenAfter.
    if (!record) throw ReadError(words.empty);
    return std::move(*record);
}

// The template bodies live in this file, so a record type left out of the list compiles where it
// is used but fails to link.
#define KEST_NET_INSTANTIATE_READER(R)                             \
    template std::optional<R> readRecord<R>(std::string_view);     \
    template R readAnswer<R>(std::string_view, const AnswerWords&);
KEST_NET_FOR_EACH_RECORD(KEST_NET_INSTANTIATE_READER)
#undef KEST_NET_INSTANTIATE_READER

}  // namespace kest::net
