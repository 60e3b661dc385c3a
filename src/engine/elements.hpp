#pragma once
// Drawable parts and UI elements that scenes attach to objects. The engine only stores them;
// the window draws them and turns clicks on buttons into calls. Visibility is `enabled`.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/math.hpp"
#include "engine/picture.hpp"

namespace kest::engine {

// Where an element sits. Screen elements use a rectangle in fractions of the window
// (origin top left); world elements sit at their object's transform, sized in scene units.
enum class Space { Screen, World };
struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
};
enum class Align { Left, Center, Right };

class Element : public Behaviour {
public:
    Space space = Space::Screen;
    UiRect rect;
    float worldSize = 0.1f;  // height of a world element in scene units
    int order = 0;           // draw order among screen elements; higher is on top. Screen
                             // elements below 0 are backgrounds, drawn behind the 3-D scene.
};

template <class Derived>
using ElementOf = BehaviourOf<Derived, Element>;

class Text : public ElementOf<Text> {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 0.03f;  // fraction of the window height (screen) or of worldSize (world)
    Align align = Align::Center;
    // World texts do not wrap: a line wider than this (scene units, 0: no limit) is drawn
    // smaller until it fits, so that a long title stays on its tile.
    float worldWidth = 0;
};

// How a picture is stretched over its rectangle: smoothly, or pixel by pixel (QR codes).
enum class Scaling { Smooth, Nearest };

class Image : public ElementOf<Image> {
public:
    PicturePtr picture;  // null draws a plain rectangle of `color`
    Color color{1, 1, 1, 1};
    Scaling scaling = Scaling::Smooth;
};

// A picture fed from outside (the camera preview), drawn with its own turn and scale.
class RawImage : public ElementOf<RawImage> {
public:
    PicturePtr picture;
    Color color{1, 1, 1, 1};
    float rotationDegrees = 0;
    Vec3 scale{1, 1, 1};
    float aspect = 0;  // width / height to keep; 0 fills the rectangle
};

// A closed line through `corners`. With `over` set they are fractions of that picture (0..1 from
// its top left, as its pixels lie before its turn) and the line follows the picture as it is
// drawn: give the outline the picture's rect. Without it they are fractions of the outline's own
// rect. It lets taps through.
class Outline : public ElementOf<Outline> {
public:
    std::vector<Vec2> corners;
    Ref<RawImage> over;
    Color color{1, 1, 1, 1};
    float thickness = 0.005f;  // fraction of the window height
};

class Button : public ElementOf<Button> {
public:
    std::string label;
    Color color{0.2f, 0.5f, 0.9f, 1};
    bool interactable = true;
    std::function<void()> onClick;
};

class Dropdown : public ElementOf<Dropdown> {
public:
    std::vector<std::string> options;
    int value = 0;
    std::function<void(int)> onChanged;
};

class InputField : public ElementOf<InputField> {
public:
    std::string text;
    std::string placeholder;
    bool monospace = false;  // Latin letters of one width, for codes such as wallet addresses
    std::function<void(const std::string&)> onEndEdit;
};

// Named flags and a state name that the scene's animations follow.
class Animator : public BehaviourOf<Animator> {
public:
    void setBool(const std::string& flag, bool value) { flags[flag] = value; }
    bool getBool(const std::string& flag) const {
        auto it = flags.find(flag);
        return it != flags.end() && it->second;
    }
    // Starts `stateName` from its beginning, also when it is the state already playing.
    void play(const std::string& stateName) {
        state = stateName;
        ++plays;
    }
    std::map<std::string, bool> flags;
    std::string state;
    int plays = 0;  // grows with every play(), so that a restart can be told from a running state
};

enum class ParticleStyle { Fireworks, Stars, Sparkle };

class ParticleEmitter : public BehaviourOf<ParticleEmitter> {
public:
    ParticleStyle style = ParticleStyle::Sparkle;
    int maxParticles = 100;
    bool emitting = true;
    Color color{1, 1, 0.6f, 1};
};

// The solid colour the view clears to.
class CameraBackground : public BehaviourOf<CameraBackground> {
public:
    Color color{0.1f, 0.1f, 0.15f, 1};
};

// A coloured shape in the 3-D scene.
enum class Shape { HexPrism, Box, Logo };

class Drawable : public BehaviourOf<Drawable> {
public:
    Shape shape = Shape::Box;
    Color color{1, 1, 1, 1};
    Vec3 size{1, 1, 1};  // extent in scene units before the object's scale
};

}  // namespace kest::engine
