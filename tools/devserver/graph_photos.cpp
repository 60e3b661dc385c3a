/*
 * Tells pictures by their leading bytes and keeps posted ones in a map behind a mutex, handing out
 * copies so callers hold nothing that needs the lock.
 */
#include "graph_photos.hpp"

namespace kest::devserver {

std::string GraphPhotos::pictureType(const std::string& bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
    return {};
}

GraphPhoto GraphPhotos::keep(GraphPhoto photo, const std::string& ownerId) {
    std::lock_guard lock(mutex_);
    // The first photo gets id 1000000001; for owner "7" its postId is "7_1000000001".
    photo.id = std::to_string(++last_);
    photo.postId = ownerId + "_" + photo.id;
    photos_[photo.id] = photo;
    return photo;
}

std::optional<GraphPhoto> GraphPhotos::find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = photos_.find(id);
    if (it == photos_.end()) return std::nullopt;
    return it->second;
}

}  // namespace kest::devserver
