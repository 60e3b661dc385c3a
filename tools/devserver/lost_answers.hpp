#pragma once
// The demo's lost answers: a path named here has its next request handled as usual, and then
// the connection breaks off in the middle of the answer, as a network dropping the reply
// would. It lets the demo show what the client does when a write's outcome is unknown.
#include <mutex>
#include <set>
#include <string>

namespace kest::devserver {

class LostAnswers {
public:
    void loseNext(const std::string& path) {
        std::lock_guard lock(mutex_);
        paths_.insert(path);
    }
    // Whether the answer to `path` is to be lost; each request named is lost once.
    bool take(const std::string& path) {
        std::lock_guard lock(mutex_);
        auto found = paths_.find(path);
        if (found == paths_.end()) return false;
        paths_.erase(found);
        return true;
    }

private:
    std::mutex mutex_;
    std::multiset<std::string> paths_;
};

}  // namespace kest::devserver
