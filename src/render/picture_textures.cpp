#include "render/picture_textures.hpp"

namespace kest::render {

PictureTextures::~PictureTextures() {
    for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
}

SDL_Texture* PictureTextures::texture(const engine::PicturePtr& picture, engine::Scaling scaling) {
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->rgba.size() < std::size_t(picture->width) * std::size_t(picture->height) * 4)
        return nullptr;
    // SDL samples a texture one way for all of its draws, so each scaling has a texture.
    const Key key{picture.get(), scaling};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (it->second.picture.lock() == picture) return it->second.texture;
        // A new picture at the address of one that is gone.
        SDL_DestroyTexture(it->second.texture);
        entries_.erase(it);
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, picture->width, picture->height);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, picture->rgba.data(), picture->width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, scaling == engine::Scaling::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    entries_.emplace(key, Entry{picture, t});
    created_ = true;
    return t;
}

void PictureTextures::sweep() {
    std::erase_if(entries_, [](auto& kv) {
        if (!kv.second.picture.expired()) return false;
        SDL_DestroyTexture(kv.second.texture);
        return true;
    });
}

}  // namespace kest::render
