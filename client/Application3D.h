#pragma once
// The engine's windowed-application base: the event operations a host frame
// calls (initialise, terminate, idle, keys, mouse, text metrics), the
// camera-motion operations, the frame-rate measure and the module-wide
// record of the one application of the process: its title, frame position,
// size and background colour, the frame window and the counted renderer and
// camera.

#include "engine/core/ColorRGB.h"
#include "engine/core/RefPointer.h"
#include "engine/core/Vector3.h"

#include <string>

class wxWindow;

namespace Tnx {
class Camera;
class Renderer;
} // namespace Tnx

namespace korvanth::client {

// Mouse arguments of OnMouseClick and OnMotion.
enum MouseButton { MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2 };
enum MouseModifier { MOUSE_LEFT_HELD = 1, MOUSE_RIGHT_HELD = 2, MOUSE_MIDDLE_HELD = 16 };

class Application3D {
public:
    // The held-key flags, by index.
    enum KeyFlag { KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END, KEY_FLAGS };

    Application3D(const std::string& title, int x, int y, int width, int height, const Tnx::ColorRGB& background);
    // Clears the module-wide record (title, window, renderer and camera).
    virtual ~Application3D();
    Application3D(const Application3D&) = delete;
    Application3D& operator=(const Application3D&) = delete;

    // Gives the renderer the background colour and the camera; camera
    // motion off, steps 0.01, key flags cleared, frame-rate measure reset.
    virtual bool OnInitialize();
    // Detaches the camera from the renderer and releases both.
    virtual void OnTerminate();
    virtual void OnMove(int x, int y);
    virtual void OnResize(int width, int height);
    // Runs OnIdle.
    virtual void OnDisplay();
    virtual void OnIdle();
    // Escape (27) closes the frame window.
    virtual void OnKeyDown(int key, int x, int y);
    virtual void OnKeyUp(int key, int x, int y);
    // With camera motion enabled: the flags of page up ... down (312-319).
    virtual void OnSpecialKeyDown(int key, int x, int y);
    virtual void OnSpecialKeyUp(int key, int x, int y);
    // button: MouseButton; state 1 pressed, 0 released; modifiers: the
    // MouseModifier bits, OR-ed with 308 (control) and 306 (shift).
    virtual void OnMouseClick(int button, int state, int x, int y, int modifiers);
    virtual void OnMotion(int x, int y, int modifiers);
    virtual void OnPassiveMotion(int x, int y);
    // Text metrics in the frame window's font; 0 without a window.
    virtual float GetStringWidth(const char* text);
    virtual float GetCharWidth(char ch);
    virtual float GetFontHeight();
    // Camera motion (the client never enables it).
    virtual bool MoveCamera();
    virtual void MoveForward();
    virtual void MoveBackward();
    virtual void MoveUp();
    virtual void MoveDown();
    virtual void TurnLeft();
    virtual void TurnRight();
    virtual void LookUp();
    virtual void LookDown();

    // The program clock: the millisecond clock x 0.001.
    static float GetTimeInSeconds();

    // The frame-rate measure: at the start and the end of every frame, and
    // the average since the first frame drawn as "fps: %.1lf".
    void BeginFrameTiming();
    void CountFrame();
    void DrawFrameRate(int x, int y, const Tnx::ColorRGB& color);
    float GetFramesPerSecond() const { return m_framesPerSecond; }
    int GetFrameCount() const { return m_frameCount; }

    // The module-wide record.
    static Application3D* GetApplication();
    static const std::string& GetTitle();
    static int GetWindowX();
    static int GetWindowY();
    static int GetWindowWidth();
    static int GetWindowHeight();
    static const Tnx::ColorRGB& GetBackground();
    static wxWindow* GetWindow();
    static void SetWindow(wxWindow* window);
    static Tnx::Renderer* GetRenderer();
    static Tnx::Camera* GetCamera();
    static void SetRenderer(Tnx::Renderer* renderer);
    static void SetCamera(Tnx::Camera* camera);

    bool GetCameraMotion() const { return m_cameraMotion; }
    void SetCameraMotion(bool enabled) { m_cameraMotion = enabled; }
    void SetMotionAxes(const Tnx::Vector3& left, const Tnx::Vector3& up, const Tnx::Vector3& direction);
    void CopyCameraAxes();
    float GetMoveStep() const { return m_moveStep; }
    float GetTurnStep() const { return m_turnStep; }
    bool GetKeyFlag(KeyFlag flag) const { return m_keys[flag]; }

protected:
    // The flag of a special key (312-319), or -1.
    static int FlagOfKey(int key);

    bool m_cameraMotion = false;
    Tnx::Vector3 m_leftAxis = Tnx::Vector3::UNIT_X;
    Tnx::Vector3 m_upAxis = Tnx::Vector3::UNIT_Z;
    Tnx::Vector3 m_directionAxis = Tnx::Vector3::UNIT_Y;
    float m_moveStep = 0.01f;
    float m_turnStep = 0.01f;
    bool m_keys[KEY_FLAGS] = {};

private:
    float m_lastTime = -1.0f;
    float m_accumulatedTime = 0.0f;
    float m_framesPerSecond = 0.0f;
    int m_frameCount = 0;
    int m_countdown = 30;
    int m_framesPerMeasurement = 30;
};

} // namespace korvanth::client
