#pragma once
// The recording back end's memory: every device call in order with its
// arguments spelled symbolically, a snapshot of the state at every draw, the
// font calls, results scripted per call name and the capabilities the
// adapter reports. Tests assert either the exact call list (where the order
// matters) or the state a draw saw.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/ShadowState.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace d3d8 {

struct RecordConfig {
    D3DCAPS8 caps{};
    D3DDISPLAYMODE displayMode{};
    // What is kept at most (a client running headless for long would
    // otherwise grow without end); calls are still counted past them.
    std::size_t callLimit = 1000000;
    std::size_t drawLimit = 10000;

    // Eight stages with every operation the layer knows, border addressing,
    // the stencil operations, colour-write and blend-operation support: what
    // the OpenGL back end reports on Mesa.
    static RecordConfig Default();
};

struct RecordedCall {
    std::string name;               // "SetRenderState", "Font1.DrawTextA", ...
    std::vector<std::string> args;  // symbolic where the value has a name
    // "SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)"
    std::string Text() const;
};

struct DrawSnapshot {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    bool indexed = false;
    UINT startVertex = 0;  // DrawPrimitive
    UINT minIndex = 0;     // DrawIndexedPrimitive
    UINT numVertices = 0;
    UINT startIndex = 0;
    UINT primitiveCount = 0;
    std::vector<BYTE> vertices;     // the whole bound vertex buffer
    std::vector<WORD> indices;      // the indices the draw read
    ShadowState state;              // bound objects are only named here
};

class Recorder {
public:
    explicit Recorder(RecordConfig config = RecordConfig::Default());

    RecordConfig& Config() { return m_config; }
    const RecordConfig& Config() const { return m_config; }

    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    // Call texts, optionally only those whose name is in `names`.
    std::vector<std::string> CallTexts(const std::vector<std::string>& names = {}) const;
    const std::vector<DrawSnapshot>& Draws() const { return m_draws; }
    // Forgets the calls and draws recorded so far (scripts stay).
    void ClearCalls();
    // Calls and draws not kept because a limit was reached.
    std::size_t DroppedCalls() const { return m_droppedCalls; }
    std::size_t DroppedDraws() const { return m_droppedDraws; }

    // The next calls of `name` return these results in turn; an empty entry
    // lets that call run normally. Calls after the script run normally.
    void ScriptResults(const std::string& name, std::vector<std::optional<HRESULT>> results);
    // The n-th call of `name` from now on (1 for the next one) returns `result`.
    void FailCall(const std::string& name, int n, HRESULT result = E_FAIL);
    // How many calls of `name` were made.
    int CallCount(const std::string& name) const;

    // Used by the layer.
    void Log(std::string name, std::vector<std::string> args);
    std::optional<HRESULT> TakeScripted(const std::string& name);
    void AddDraw(DrawSnapshot snapshot);

private:
    RecordConfig m_config;
    std::vector<RecordedCall> m_calls;
    std::vector<DrawSnapshot> m_draws;
    std::map<std::string, std::vector<std::optional<HRESULT>>> m_scripts;
    std::map<std::string, int> m_counts;
    std::size_t m_droppedCalls = 0;
    std::size_t m_droppedDraws = 0;
};

// From now on every adapter object is created on the recording back end and
// writes into the returned recorder (also when created through
// Direct3DCreate8), until StopRecording.
std::shared_ptr<Recorder> StartRecording(RecordConfig config = RecordConfig::Default());
void StopRecording();
// The recorder a device of the recording back end writes into, or null.
Recorder* RecorderOf(IDirect3DDevice8* device);

// Symbolic names used in the call list.
std::string RenderStateName(DWORD state);
std::string RenderStateValueText(DWORD state, DWORD value);
std::string StageStateName(DWORD type);
std::string StageStateValueText(DWORD type, DWORD value);
std::string TransformName(DWORD transform);
std::string PrimitiveName(DWORD type);
std::string FormatName(DWORD format);
std::string PoolName(DWORD pool);
std::string FvfText(DWORD fvf);
std::string ClearFlagsText(DWORD flags);
// The named bits of `value` joined by '|', unnamed ones in hex; `none` for 0.
std::string FlagsText(DWORD value, std::initializer_list<std::pair<DWORD, const char*>> names, const char* none);
std::string ResultName(HRESULT result);
std::string HexText(DWORD value);
std::string FloatText(float value);
std::string MatrixText(const D3DMATRIX& m);

} // namespace d3d8
