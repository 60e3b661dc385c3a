/*
 * Runs a world in an SDL window through ImGui. Events go to ImGui first and then to the world's
 * input; draw paints the world into ImGui's draw lists and sends them to the renderer only when
 * they differ from the last frame or that frame was invalidated. drawn_ carries this outcome to
 * present, which shows nothing new for an unchanged frame, and to saveScreenshot, which renders
 * again if it has to. Sizes and pointer positions are in logical window units; the ratio to real
 * pixels is worked out where it is needed.
 */
#include "render/scene_window.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <SDL_syswm.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include "engine/log.hpp"
#include "render/element_painter.hpp"
#include "render/gl_probe.hpp"
#include "render/screenshot.hpp"

namespace kest::render {
namespace {

// The canvas covers the whole window, so it has no background, which would hide the clear colour,
// and a click on it does not raise it above other ImGui windows.
constexpr ImGuiWindowFlags kCanvasFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                          ImGuiWindowFlags_NoScrollWithMouse;

// With high DPI allowed the renderer's output can have more pixels than the window has units,
// which is why draw measures both.
SDL_Window* createWindow(const WindowOptions& options) {
    return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                            options.height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
}

// Auto is tried like Gl here: an accelerated renderer first, then the software one if that cannot
// be created.
SDL_Renderer* createRenderer(SDL_Window* window, RendererChoice choice) {
    if (choice != RendererChoice::Software)
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) return r;
    // Else SDL would show the software renderer's pixels through a GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// What Auto means on this display: GL unless GL draws on the CPU. An explicit
// SDL_RENDER_DRIVER is the user's own choice and is left to SDL.
RendererChoice resolve(RendererChoice choice) {
    if (choice != RendererChoice::Auto || std::getenv("SDL_RENDER_DRIVER")) return choice;
    const std::string gl = probeGlRenderer();
    if (!rasterisesInSoftware(gl)) return RendererChoice::Gl;
    logLine("window: GL draws in software (" + gl + "); SDL's software renderer draws instead");
    return RendererChoice::Software;
}

// Counted by SDL: each window closes its own start.
bool videoUp() {
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");  // the input method draws its own candidates
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

std::unique_ptr<SceneWindow> SceneWindow::open(engine::World& world, const WindowOptions& options) {
    const RendererChoice choice = resolve(options.renderer);  // before this process starts video
    if (!videoUp()) {
        logError(std::string("window: cannot start video: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Window* window = createWindow(options);
    // A failed window leaves the renderer null too, so the one check below covers both failures.
    SDL_Renderer* renderer = window ? createRenderer(window, choice) : nullptr;
    if (!renderer) {
        // The error is read before the clean-up, whose SDL calls could replace it.
        logError(std::string("window: cannot open a window: ") + SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. From here on the destructor
    // closes the window, the renderer and this start of video.
    return std::unique_ptr<SceneWindow>(new SceneWindow(world, window, renderer, options));
}

SceneWindow::SceneWindow(engine::World& world, SDL_Window* window, SDL_Renderer* renderer, const WindowOptions& options)
    : world_(world), window_(window), renderer_(renderer), imgui_(ImGui::CreateContext()) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    logLine(std::string("window: ") + SDL_GetCurrentVideoDriver() + " video, " + info.name + " renderer");
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the window's layout is kept between runs
    io.LogFilename = nullptr;
    styleWidgets(ImGui::GetStyle());
    ImGui_ImplSDL2_InitForSDLRenderer(window_);
    imguiRenderer_ = std::make_unique<ImGuiSdlRenderer>(renderer_);
    font_ = std::make_unique<GlyphFont>(options.fontPath.empty() ? kDefaultFontPath : options.fontPath);
    textures_ = std::make_unique<PictureTextures>(renderer_);
    painter_.setTextScale(options.textScale);
    // The hook captures this, so it must not outlive the window; the destructor clears it.
    world_.input().hitTest = [this](engine::Vec2 p) { return painter_.hitTest(p.x, p.y); };
}

// The order matters. Members would otherwise be destroyed after this body, when the renderer is
// already gone, so the textures and ImGui's renderer are reset by hand before it. The SDL backend
// is shut down while its ImGui context still exists.
SceneWindow::~SceneWindow() {
    world_.input().hitTest = nullptr;
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    textures_.reset();
    imguiRenderer_.reset();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imgui_);
    font_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float SceneWindow::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return float(w);
}

float SceneWindow::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return float(h);
}

HostWindow SceneWindow::host() const {
    HostWindow host{0, int(width()), int(height())};
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before it is asked for the window's details.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) host.x11Window = info.info.x11.window;
    return host;
}

// Goes on emptying the queue after a close, so events queued behind it are still delivered before
// false is returned.
bool SceneWindow::handleEvents() {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT) open = false;
        else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        else if (e.type == SDL_WINDOWEVENT) lastFrame_.invalidate();  // uncovered, resized, shown: draw again
        else {
            keys_.event(e, world_.input());
            pointerEvent(e);
        }
    }
    return open;
}

void SceneWindow::pointerEvent(const SDL_Event& e) {
    engine::Input& input = world_.input();
    // A press on a widget or in an open list belongs to ImGui, not to what lies beneath.
    auto overWidget = [] { return ImGui::IsAnyItemHovered() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); };
    // The press decides who owns the whole gesture: one that starts on a widget sends the world
    // neither its press nor its release, even if it ends over the board.
    auto down = [&](engine::Vec2 p) {
        pointerToWorld_ = !overWidget();
        if (pointerToWorld_) input.pointerDown(p);
    };
    auto up = [&](engine::Vec2 p) {
        if (pointerToWorld_) input.pointerUp(p);
        pointerToWorld_ = false;
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports a touch as a mouse event under SDL_TOUCH_MOUSEID; taking it here as
            // well would press twice for one finger.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) down({float(e.button.x), float(e.button.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) up({float(e.button.x), float(e.button.y)});
            break;
        case SDL_MOUSEMOTION:
            // Moves are passed on whoever owns the press, unlike presses and releases.
            if (e.motion.which != SDL_TOUCH_MOUSEID) input.pointerMove({float(e.motion.x), float(e.motion.y)});
            break;
        // Touches also arrive as mouse events for ImGui's widgets; the scene takes them as
        // fingers, and only the first touch drives the pointer.
        case SDL_FINGERDOWN:
            if (!finger_) {
                finger_ = e.tfinger.fingerId;
                // Finger positions run from 0 to 1 across the window: x 0.5 in a window 400 wide
                // is 200.
                down({e.tfinger.x * width(), e.tfinger.y * height()});
            }
            break;
        case SDL_FINGERMOTION:
            // An empty finger_ equals no id, so moves and lifts of fingers that do not drive the
            // pointer fall through.
            if (finger_ == e.tfinger.fingerId) input.pointerMove({e.tfinger.x * width(), e.tfinger.y * height()});
            break;
        case SDL_FINGERUP:
            if (finger_ == e.tfinger.fingerId) {
                finger_.reset();
                up({e.tfinger.x * width(), e.tfinger.y * height()});
            }
            break;
        default: break;
    }
}

void SceneWindow::draw() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    drawn_ = false;
    // Leaves drawn_ false, so present does nothing, and keeps a zero size out of the divisions
    // below.
    if (w <= 0 || h <= 0) return;
    const ImVec2 pixelScale(float(pw) / float(w), float(ph) / float(h));

    // Texts are gathered before the font is refreshed, and both come before NewFrame, because the
    // atlas must not change while ImGui builds a frame.
    painter_.collect(world_, *font_);
    // Baked as large as texts may be drawn, so that grown ones stay sharp.
    if (font_->refresh(pixelScale.y * painter_.textScale())) {
        lastFrame_.invalidate();
        if (!imguiRenderer_->uploadFonts()) logError(std::string("window: cannot upload the font atlas: ") + SDL_GetError());
    }

    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Replaces the backend's values with the sizes measured above, so that layout, painting and
    // font scale share one measurement.
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale = pixelScale;
    ImGui::NewFrame();
    keys_.frame(world_, painter_);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Without padding or border the canvas's content area matches the window, so painting reaches
    // its edges. The two pushes are undone by PopStyleVar(2).
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##scene", nullptr, kCanvasFlags);
    auto painted = painter_.paint(*ImGui::GetWindowDrawList(), *font_->font(), *font_->monospace(), *textures_, world_.input(), float(w), float(h),
                                  world_.deltaTime());
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
    if (textures_->takeCreated()) lastFrame_.invalidate();
    // The clear colour is not part of ImGui's draw data, so it is compared separately; otherwise a
    // change of background alone would go unnoticed.
    if (lastFrame_.changed(*ImGui::GetDrawData(), painter_.clearColour())) render();

    // Callbacks can change the world, whose elements the painter's lists point at, so they wait
    // until painting is over. What they change shows in the next draw.
    for (auto& callback : painted.callbacks) callback();
    updateTextInput(painted.editedField);
    textures_->sweep();
}

void SceneWindow::updateTextInput(const std::optional<Box>& field) {
    // Text input (and with it the input method) is on only while a field is edited.
    if (!field) {
        if (SDL_IsTextInputActive()) SDL_StopTextInput();
        return;
    }
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    // Set again on each frame of editing, so the input method's candidates follow a field that
    // moves.
    SDL_Rect r{int(field->x), int(field->y), int(field->w), int(field->h)};
    SDL_SetTextInputRect(&r);
}

// Draws ImGui's latest draw data, so ImGui::Render must have run and no new ImGui frame may have
// started since.
void SceneWindow::render() {
    const engine::Color c = painter_.clearColour();
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 255.
    auto byte = [](float v) { return Uint8(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); };
    SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), 255);
    SDL_RenderClear(renderer_);
    imguiRenderer_->render(*ImGui::GetDrawData());
    drawn_ = true;
}

// Rendering here sets drawn_, so a following present shows and counts this frame although draw
// found it unchanged.
bool SceneWindow::saveScreenshot(const std::string& path) {
    // An unchanged frame was not drawn again, and the back buffer of a shown frame is undefined.
    if (!drawn_) render();
    if (!writeScreenshot(renderer_, path)) return false;
    // The texts are recorded in logical units and the picture is in pixels: 800 pixels for a
    // window 400 wide gives a scale of 2.
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    // Beside the picture: where each text was drawn, so that its contrast can be measured.
    painter_.drawnTexts().write(path + ".texts", w > 0 ? float(pw) / float(w) : 1);
    return true;
}

// When nothing was rendered the window keeps its last picture and the count stays. drawn_ is
// cleared by the next draw, not here, so call this once per draw.
void SceneWindow::present() {
    if (!drawn_) return;
    SDL_RenderPresent(renderer_);
    ++presents_;
}

}  // namespace kest::render
