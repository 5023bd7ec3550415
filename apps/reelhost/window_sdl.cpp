// The SDL2 window: a streaming texture of the frame's size, scaled to the window by SDL's
// renderer (its logical size also maps mouse positions back to frame pixels).
#include <SDL.h>

#include <algorithm>

#include "Window.h"
#include "engine/render/Texture.h"

namespace reelhost {

namespace {

using rk::engine::KeyCode;

// SDL's key symbols share the engine's numbers for ASCII keys; the rest are mapped by name.
std::optional<KeyCode> MapKey(SDL_Keycode sym) {
    if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9))
        return static_cast<KeyCode>(sym);
    switch (sym) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the back key
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_MENU:
            return KeyCode::Menu;
        default:
            return std::nullopt;
    }
}

class SdlWindow final : public Window {
public:
    ~SdlWindow() override {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
        // SDL_Quit, not only the video part: it also closes the D-Bus connection SDL opened.
        SDL_Quit();
    }

    bool Init(const std::string& title, int width, int height, std::string* error) {
        m_width = width;
        m_height = height;
        // The runner handles SIGINT / SIGTERM itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error);
        // A frame taller or wider than the display starts scaled down to fit, by halves.
        int w = width, h = height;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            while (w > usable.w || h > usable.h) {
                if (w < 2 || h < 2) break;
                w /= 2;
                h /= 2;
            }
        }
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    w, h, SDL_WINDOW_RESIZABLE);
        if (!m_window) return Fail(error);
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer) return Fail(error);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (SDL_RenderSetLogicalSize(m_renderer, width, height) != 0) return Fail(error);
        // RGBA32 names the byte order R, G, B, A on every machine: the frame's bytes as stored.
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!m_texture) return Fail(error);
        // The frame's colours as stored, as the screenshot has them, not blended over black.
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
        return true;
    }

    bool Poll(rk::engine::Input& input) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    m_open = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) m_open = false;
                    break;
                case SDL_MOUSEMOTION:
                    input.QueuePointer(ToScreen(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    input.QueuePointer(ToScreen(e.button.x, e.button.y));
                    const int button = EngineButton(e.button.button);
                    if (button >= 0)
                        input.QueuePointerButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.repeat) break;
                    if (auto key = MapKey(e.key.keysym.sym)) {
                        if (e.type == SDL_KEYDOWN)
                            input.QueueKeyDown(*key);
                        else
                            input.QueueKeyUp(*key);
                    }
                    break;
                default:
                    break;
            }
        }
        return m_open;
    }

    void Present(const rk::engine::Texture& frame) override {
        if (frame.width() == m_width && frame.height() == m_height) {
            SDL_UpdateTexture(m_texture, nullptr, frame.Pixels().data(), m_width * 4);
        }
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

private:
    bool Fail(std::string* error) {
        if (error) *error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    // Positions come in frame pixels already (the logical size); outside the frame (the bars of
    // a window of another aspect) they are clamped to its edge.
    rk::engine::Vector2 ToScreen(int x, int y) const {
        x = std::clamp(x, 0, m_width - 1);
        y = std::clamp(y, 0, m_height - 1);
        return WindowToScreen(x, y, m_height);
    }

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0;
    bool m_open = true;
};

}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height,
                                     std::string* error) {
    auto window = std::make_unique<SdlWindow>();
    if (!window->Init(title, width, height, error)) return nullptr;
    return window;
}

}  // namespace reelhost
