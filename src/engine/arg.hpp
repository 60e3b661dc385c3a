#pragma once
// The one argument of a named message: nothing, or a value of any copyable type.
// Numbers convert among int, float and double on delivery; text literals arrive as std::string.
#include <any>
#include <optional>
#include <string>
#include <type_traits>

namespace kest::engine {

class Arg {
public:
    Arg() = default;
    Arg(const char* text) : value_(std::string(text)) {}
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Arg> &&
                                                !std::is_same_v<std::decay_t<T>, const char*>>>
    Arg(T&& v) : value_(std::forward<T>(v)) {}

    bool empty() const { return !value_.has_value(); }

    // The value as T, or nullopt when the argument holds another type.
    template <class T>
    std::optional<T> as() const {
        if (auto* p = std::any_cast<T>(&value_)) return *p;
        if constexpr (std::is_arithmetic_v<T>) {
            if (auto* p = std::any_cast<int>(&value_)) return static_cast<T>(*p);
            if (auto* p = std::any_cast<float>(&value_)) return static_cast<T>(*p);
            if (auto* p = std::any_cast<double>(&value_)) return static_cast<T>(*p);
        }
        return std::nullopt;
    }

private:
    std::any value_;
};

}  // namespace kest::engine
