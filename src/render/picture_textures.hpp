#pragma once
// SDL textures of the scene's pictures, keyed by the picture and held only while the picture
// lives: a picture the scene has dropped loses its texture at the next sweep.
#include <memory>
#include <unordered_map>
#include <utility>

#include <SDL.h>

#include "engine/elements.hpp"
#include "engine/picture.hpp"

namespace kest::render {

class PictureTextures {
public:
    explicit PictureTextures(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~PictureTextures();
    PictureTextures(const PictureTextures&) = delete;
    PictureTextures& operator=(const PictureTextures&) = delete;

    // Null for a null or empty picture, or when the renderer refuses it.
    SDL_Texture* texture(const engine::PicturePtr& picture, engine::Scaling scaling = engine::Scaling::Smooth);
    // Frees the textures of pictures that are gone.
    void sweep();
    // Whether a texture was made since the last call: a new picture may sit where a freed one
    // was drawn, so the frame counts as changed even when its geometry is the same.
    bool takeCreated() { return std::exchange(created_, false); }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const engine::Picture> picture;
        SDL_Texture* texture;
    };
    SDL_Renderer* renderer_;
    bool created_ = false;
    struct Key {
        const engine::Picture* picture;
        engine::Scaling scaling;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.picture) ^ static_cast<std::size_t>(k.scaling);
        }
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace kest::render
