#include "net/record_writer.hpp"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/record_fields.hpp"

namespace kest::net {
namespace {

using nlohmann::ordered_json;

ordered_json toJson(std::int32_t value) { return value; }
ordered_json toJson(float value) { return value; }
ordered_json toJson(bool value) { return value; }
ordered_json toJson(const std::string& value) { return value; }
// The server's own word, so that a record written back reads as it was received.
template <class E>
ordered_json toJson(const Kind<E>& kind) {
    return kind.text();
}
// Records are taken mutable because describe() lists the fields of a mutable record.
template <class T>
ordered_json toJson(std::vector<T>& values);
template <Record R>
ordered_json toJson(R& record);

class FieldWriter {
public:
    explicit FieldWriter(ordered_json& object) : object_(object) {}

    template <class T>
    void operator()(const char* key, T& field) {
        object_[key] = toJson(field);
    }

private:
    ordered_json& object_;
};

template <class T>
ordered_json toJson(std::vector<T>& values) {
    auto array = ordered_json::array();
    for (auto& value : values) array.push_back(toJson(value));
    return array;
}

template <Record R>
ordered_json toJson(R& record) {
    auto object = ordered_json::object();
    FieldWriter writer(object);
    describe(writer, record);
    return object;
}

}  // namespace

template <class R>
std::string writeRecord(const R& record) {
    R fields = record;  // the writer only reads, but describe() wants a mutable record
    // Invalid UTF-8 (never produced by the reader) is replaced rather than thrown on.
    return toJson(fields).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

#define KEST_NET_INSTANTIATE_WRITER(R) template std::string writeRecord<R>(const R&);
KEST_NET_FOR_EACH_RECORD(KEST_NET_INSTANTIATE_WRITER)
#undef KEST_NET_INSTANTIATE_WRITER

}  // namespace kest::net
