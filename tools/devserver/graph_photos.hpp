#pragma once
// Photos posted to the Graph stand-in, kept in memory so that tests and the demo can look
// at what arrived; and how the stand-in answers a post (accept, or refuse or cancel as the
// real Graph API and a closed share dialog would).
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kest::devserver {

enum class PhotoAnswer { accept, refuse, cancel };

struct GraphPhoto {
    std::string id;
    std::string postId;
    std::string contentType;  // "image/jpeg" or "image/png", from the bytes
    std::string bytes;
    std::string name, caption, description;
};

class GraphPhotos {
public:
    // The picture type of `bytes` by their signature, or empty for anything else.
    static std::string pictureType(const std::string& bytes);

    // Keeps the photo under a fresh id; returns it with its ids.
    GraphPhoto keep(GraphPhoto photo, const std::string& ownerId);
    std::optional<GraphPhoto> find(const std::string& id) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, GraphPhoto> photos_;
    unsigned long long last_ = 1'000'000'000;
};

}  // namespace kest::devserver
