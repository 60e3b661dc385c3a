// The survey's answers text must read back through a JSON reader as an array of as many
// strings as there were answers, each one the answer itself whenever it was valid UTF-8.
// Answers are the input's pieces between 0xFE bytes (a byte that never occurs in UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "keeper/answers_text.hpp"
#include "strict_utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> answers(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFE) answers.emplace_back();
        else answers.back() += static_cast<char>(data[i]);
    }
    const auto parsed = nlohmann::json::parse(kest::keeper::answersText(answers));  // throws: not JSON
    if (!parsed.is_array() || parsed.size() != answers.size()) std::abort();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (!parsed[i].is_string()) std::abort();
        if (kest::fuzz::strictlyValidUtf8(answers[i]) && parsed[i].get<std::string>() != answers[i]) std::abort();
    }
    return 0;
}
