// The recording back end: call record, scripted results, draw snapshots and
// the symbolic names the record spells values with.

#include "platform/d3d8/DeviceImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace d3d8 {

// Keeps the record that the recording back end and the layer write into. Log appends each call
// with its symbolic arguments and counts it by name. TakeScripted hands out the results scripted
// for a call name, in order. AddDraw stores the snapshots that RecordBackend::Draw builds. Both
// lists stop growing at the limits in RecordConfig, while the counters go on. The free functions
// turn raw D3D values into the names used in call arguments, falling back to decimal or hex for
// values no table holds.
RecordConfig RecordConfig::Default()
{
    RecordConfig config;
    // Every caps field not set below stays zero, since RecordConfig value-initialises caps.
    D3DCAPS8& c = config.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = 0;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                    D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // These are the same thirteen operations the TextureOps table names, so every operation the
    // adapter claims also gets a symbolic name in the record.
    for (D3DTEXTUREOP op : {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE,
                            D3DTOP_MODULATE2X, D3DTOP_MODULATE4X, D3DTOP_ADD, D3DTOP_ADDSIGNED, D3DTOP_ADDSIGNED2X,
                            D3DTOP_SUBTRACT, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_DOTPRODUCT3, D3DTOP_LERP})
        c.TextureOpCaps |= D3DTexOpCap(op);
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 4096;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    // Light and clip-plane limits come from the same constants that size ShadowState's lights and
    // clipPlanes arrays, so a client that stays within the reported caps stays within those
    // arrays.
    c.MaxActiveLights = MaxLights;
    c.MaxUserClipPlanes = MaxClipPlanes;
    c.MaxPrimitiveCount = 0x100000;
    c.MaxVertexIndex = 0xFFFFFF;
    // Width, height, refresh rate and format, in D3DDISPLAYMODE's field order.
    config.displayMode = D3DDISPLAYMODE{1280, 1024, 60, D3DFMT_X8R8G8B8};
    return config;
}

std::string RecordedCall::Text() const
{
    // Joins the arguments with ", " inside parentheses: name "SetFVF" with args {"D3DFVF_XYZ"}
    // gives "SetFVF(D3DFVF_XYZ)", and no args gives "SetFVF()".
    std::string text = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            text += ", ";
        text += args[i];
    }
    return text + ")";
}

Recorder::Recorder(RecordConfig config) : m_config(config) {}

std::vector<std::string> Recorder::CallTexts(const std::vector<std::string>& names) const
{
    std::vector<std::string> texts;
    // An empty filter keeps every call; otherwise each call's name is searched linearly in names,
    // so the result keeps record order, not the order of names.
    for (const RecordedCall& call : m_calls)
        if (names.empty() || std::find(names.begin(), names.end(), call.name) != names.end())
            texts.push_back(call.Text());
    return texts;
}

void Recorder::ClearCalls()
{
    // Per-name counts and scripts are not touched, so CallCount keeps counting across a clear.
    m_calls.clear();
    m_draws.clear();
    m_droppedCalls = m_droppedDraws = 0;
}

void Recorder::ScriptResults(const std::string& name, std::vector<std::optional<HRESULT>> results)
{
    // Replaces any script already stored for name, including entries that FailCall added.
    m_scripts[name] = std::move(results);
}

void Recorder::FailCall(const std::string& name, int n, HRESULT result)
{
    // An n below 1 names no future call, so the request is ignored.
    if (n < 1)
        return;
    auto& script = m_scripts[name];
    // Growing the script fills the new slots with empty entries, so the calls before the n-th run
    // normally. A longer existing script keeps its other entries, and only slot n-1 is
    // overwritten. Example: on an empty script, FailCall("Present", 3) leaves {empty, empty,
    // E_FAIL}, so the third Present from now fails.
    if (script.size() < static_cast<std::size_t>(n))
        script.resize(static_cast<std::size_t>(n));
    script[static_cast<std::size_t>(n - 1)] = result;
}

int Recorder::CallCount(const std::string& name) const
{
    // Looking up with find reports names never logged as zero without inserting them into the map.
    auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

void Recorder::Log(std::string name, std::vector<std::string> args)
{
    // Counting happens before the limit check, so CallCount includes calls that were dropped from
    // m_calls.
    ++m_counts[name];
    // Once callLimit entries are kept, later calls are only tallied in m_droppedCalls; the kept
    // list holds the oldest calls, not the newest.
    if (m_calls.size() >= m_config.callLimit) {
        ++m_droppedCalls;
        return;
    }
    m_calls.push_back(RecordedCall{std::move(name), std::move(args)});
}

std::optional<HRESULT> Recorder::TakeScripted(const std::string& name)
{
    auto it = m_scripts.find(name);
    // No script, or a used-up one, gives an empty result, which lets the caller run the call
    // normally.
    if (it == m_scripts.end() || it->second.empty())
        return std::nullopt;
    // Each call consumes the front entry even when it is empty, which is how an empty entry lets
    // exactly one call through. Erasing from the front shifts the remaining entries.
    std::optional<HRESULT> result = it->second.front();
    it->second.erase(it->second.begin());
    return result;
}

void Recorder::AddDraw(DrawSnapshot snapshot)
{
    // The same cap as in Log, applied with drawLimit; a dropped draw is only counted.
    if (m_draws.size() >= m_config.drawLimit) {
        ++m_droppedDraws;
        return;
    }
    m_draws.push_back(std::move(snapshot));
}

// ---------------------------------------------------------------------------
// Symbolic names
// ---------------------------------------------------------------------------
namespace {
using NameTable = std::map<DWORD, const char*>;

std::string Lookup(const NameTable& table, DWORD value)
{
    // Values missing from a table fall back to their decimal text, so an unknown render state 200
    // reads "200".
    auto it = table.find(value);
    return it == table.end() ? std::to_string(value) : std::string(it->second);
}

const NameTable& RenderStates()
{
    // Keys are the numeric D3DRS_ values. A function-local static is built once, on first use, and
    // the same holds for every table below.
    static const NameTable t = {
        {7, "D3DRS_ZENABLE"}, {8, "D3DRS_FILLMODE"}, {9, "D3DRS_SHADEMODE"}, {14, "D3DRS_ZWRITEENABLE"},
        {15, "D3DRS_ALPHATESTENABLE"}, {16, "D3DRS_LASTPIXEL"}, {19, "D3DRS_SRCBLEND"}, {20, "D3DRS_DESTBLEND"},
        {22, "D3DRS_CULLMODE"}, {23, "D3DRS_ZFUNC"}, {24, "D3DRS_ALPHAREF"}, {25, "D3DRS_ALPHAFUNC"},
        {26, "D3DRS_DITHERENABLE"}, {27, "D3DRS_ALPHABLENDENABLE"}, {28, "D3DRS_FOGENABLE"},
        {29, "D3DRS_SPECULARENABLE"}, {34, "D3DRS_FOGCOLOR"}, {35, "D3DRS_FOGTABLEMODE"}, {36, "D3DRS_FOGSTART"},
        {37, "D3DRS_FOGEND"}, {38, "D3DRS_FOGDENSITY"}, {52, "D3DRS_STENCILENABLE"}, {53, "D3DRS_STENCILFAIL"},
        {54, "D3DRS_STENCILZFAIL"}, {55, "D3DRS_STENCILPASS"}, {56, "D3DRS_STENCILFUNC"}, {57, "D3DRS_STENCILREF"},
        {58, "D3DRS_STENCILMASK"}, {59, "D3DRS_STENCILWRITEMASK"}, {60, "D3DRS_TEXTUREFACTOR"},
        {136, "D3DRS_CLIPPING"}, {137, "D3DRS_LIGHTING"}, {139, "D3DRS_AMBIENT"}, {140, "D3DRS_FOGVERTEXMODE"},
        {141, "D3DRS_COLORVERTEX"}, {142, "D3DRS_LOCALVIEWER"}, {143, "D3DRS_NORMALIZENORMALS"},
        {145, "D3DRS_DIFFUSEMATERIALSOURCE"}, {146, "D3DRS_SPECULARMATERIALSOURCE"},
        {147, "D3DRS_AMBIENTMATERIALSOURCE"}, {148, "D3DRS_EMISSIVEMATERIALSOURCE"},
        {152, "D3DRS_CLIPPLANEENABLE"}, {168, "D3DRS_COLORWRITEENABLE"}, {171, "D3DRS_BLENDOP"},
    };
    return t;
}

const NameTable& Bools()
{
    static const NameTable t = {{0, "FALSE"}, {1, "TRUE"}};
    return t;
}
const NameTable& CmpFuncs()
{
    static const NameTable t = {{1, "D3DCMP_NEVER"}, {2, "D3DCMP_LESS"}, {3, "D3DCMP_EQUAL"},
                                {4, "D3DCMP_LESSEQUAL"}, {5, "D3DCMP_GREATER"}, {6, "D3DCMP_NOTEQUAL"},
                                {7, "D3DCMP_GREATEREQUAL"}, {8, "D3DCMP_ALWAYS"}};
    return t;
}
const NameTable& Blends()
{
    static const NameTable t = {{1, "D3DBLEND_ZERO"}, {2, "D3DBLEND_ONE"}, {3, "D3DBLEND_SRCCOLOR"},
                                {4, "D3DBLEND_INVSRCCOLOR"}, {5, "D3DBLEND_SRCALPHA"}, {6, "D3DBLEND_INVSRCALPHA"},
                                {7, "D3DBLEND_DESTALPHA"}, {8, "D3DBLEND_INVDESTALPHA"}, {9, "D3DBLEND_DESTCOLOR"},
                                {10, "D3DBLEND_INVDESTCOLOR"}, {11, "D3DBLEND_SRCALPHASAT"}};
    return t;
}
const NameTable& StencilOps()
{
    static const NameTable t = {{1, "D3DSTENCILOP_KEEP"}, {2, "D3DSTENCILOP_ZERO"}, {3, "D3DSTENCILOP_REPLACE"},
                                {4, "D3DSTENCILOP_INCRSAT"}, {5, "D3DSTENCILOP_DECRSAT"},
                                {6, "D3DSTENCILOP_INVERT"}, {7, "D3DSTENCILOP_INCR"}, {8, "D3DSTENCILOP_DECR"}};
    return t;
}
const NameTable& FogModes()
{
    static const NameTable t = {{0, "D3DFOG_NONE"}, {1, "D3DFOG_EXP"}, {2, "D3DFOG_EXP2"}, {3, "D3DFOG_LINEAR"}};
    return t;
}
const NameTable& MaterialSources()
{
    static const NameTable t = {{0, "D3DMCS_MATERIAL"}, {1, "D3DMCS_COLOR1"}, {2, "D3DMCS_COLOR2"}};
    return t;
}

const NameTable& StageStates()
{
    static const NameTable t = {
        {1, "D3DTSS_COLOROP"}, {2, "D3DTSS_COLORARG1"}, {3, "D3DTSS_COLORARG2"}, {4, "D3DTSS_ALPHAOP"},
        {5, "D3DTSS_ALPHAARG1"}, {6, "D3DTSS_ALPHAARG2"}, {11, "D3DTSS_TEXCOORDINDEX"}, {13, "D3DTSS_ADDRESSU"},
        {14, "D3DTSS_ADDRESSV"}, {15, "D3DTSS_BORDERCOLOR"}, {16, "D3DTSS_MAGFILTER"}, {17, "D3DTSS_MINFILTER"},
        {18, "D3DTSS_MIPFILTER"}, {24, "D3DTSS_TEXTURETRANSFORMFLAGS"}, {26, "D3DTSS_COLORARG0"},
        {27, "D3DTSS_ALPHAARG0"},
    };
    return t;
}
const NameTable& TextureOps()
{
    static const NameTable t = {{1, "D3DTOP_DISABLE"}, {2, "D3DTOP_SELECTARG1"}, {3, "D3DTOP_SELECTARG2"},
                                {4, "D3DTOP_MODULATE"}, {5, "D3DTOP_MODULATE2X"}, {6, "D3DTOP_MODULATE4X"},
                                {7, "D3DTOP_ADD"}, {8, "D3DTOP_ADDSIGNED"}, {9, "D3DTOP_ADDSIGNED2X"},
                                {10, "D3DTOP_SUBTRACT"}, {13, "D3DTOP_BLENDTEXTUREALPHA"},
                                {24, "D3DTOP_DOTPRODUCT3"}, {26, "D3DTOP_LERP"}};
    return t;
}
const NameTable& Filters()
{
    static const NameTable t = {{0, "D3DTEXF_NONE"}, {1, "D3DTEXF_POINT"}, {2, "D3DTEXF_LINEAR"}};
    return t;
}
const NameTable& Addresses()
{
    static const NameTable t = {{1, "D3DTADDRESS_WRAP"}, {2, "D3DTADDRESS_MIRROR"}, {3, "D3DTADDRESS_CLAMP"},
                                {4, "D3DTADDRESS_BORDER"}};
    return t;
}

std::string TextureArgText(DWORD value)
{
    // Only the source part of the argument is looked up in this table; the modifier bits are
    // appended after it as names.
    static const NameTable sources = {{0, "D3DTA_DIFFUSE"}, {1, "D3DTA_CURRENT"}, {2, "D3DTA_TEXTURE"},
                                      {3, "D3DTA_TFACTOR"}};
    // Example: D3DTA_TEXTURE with D3DTA_COMPLEMENT set reads "D3DTA_TEXTURE|D3DTA_COMPLEMENT"; a
    // source number outside the table reads as decimal.
    std::string text = Lookup(sources, value & D3DTA_SELECTMASK);
    if (value & D3DTA_COMPLEMENT)
        text += "|D3DTA_COMPLEMENT";
    if (value & D3DTA_ALPHAREPLICATE)
        text += "|D3DTA_ALPHAREPLICATE";
    // Any bit outside the source mask and the two known modifiers discards the built text and
    // shows the whole value in hex instead.
    if (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE))
        return HexText(value);
    return text;
}
} // namespace

std::string HexText(DWORD value)
{
    char buffer[16];
    // The result is "0x" plus eight zero-padded upper-case hex digits, ten characters that fit the
    // sixteen-byte buffer; 255 gives "0x000000FF".
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

std::string FloatText(float value)
{
    char buffer[32];
    // Nine significant digits are enough to tell any two floats apart, and %g drops trailing
    // zeros: 1.0f gives "1" and 0.1f gives "0.100000001".
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

std::string MatrixText(const D3DMATRIX& m)
{
    std::string text = "[";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Elements go row by row, with a space between columns, "; " between rows and nothing
            // before the first; the identity matrix gives "[1 0 0 0; 0 1 0 0; 0 0 1 0; 0 0 0 1]".
            if (r || c)
                text += c ? " " : "; ";
            text += FloatText(m.m[r][c]);
        }
    }
    return text + "]";
}

std::string RenderStateName(DWORD state)
{
    return Lookup(RenderStates(), state);
}

std::string RenderStateValueText(DWORD state, DWORD value)
{
    // Chooses the value table from the state. States with no case here, such as D3DRS_ALPHAREF,
    // D3DRS_STENCILREF or D3DRS_BLENDOP, print as decimal.
    switch (state) {
    case D3DRS_ZENABLE: {
        static const NameTable t = {{0, "D3DZB_FALSE"}, {1, "D3DZB_TRUE"}, {2, "D3DZB_USEW"}};
        return Lookup(t, value);
    }
    case D3DRS_FILLMODE: {
        static const NameTable t = {{1, "D3DFILL_POINT"}, {2, "D3DFILL_WIREFRAME"}, {3, "D3DFILL_SOLID"}};
        return Lookup(t, value);
    }
    case D3DRS_SHADEMODE: {
        static const NameTable t = {{1, "D3DSHADE_FLAT"}, {2, "D3DSHADE_GOURAUD"}, {3, "D3DSHADE_PHONG"}};
        return Lookup(t, value);
    }
    case D3DRS_CULLMODE: {
        static const NameTable t = {{1, "D3DCULL_NONE"}, {2, "D3DCULL_CW"}, {3, "D3DCULL_CCW"}};
        return Lookup(t, value);
    }
    case D3DRS_ZWRITEENABLE: case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGENABLE: case D3DRS_SPECULARENABLE: case D3DRS_STENCILENABLE:
    case D3DRS_CLIPPING: case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
        return Lookup(Bools(), value);
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
        return Lookup(Blends(), value);
    case D3DRS_ZFUNC: case D3DRS_ALPHAFUNC: case D3DRS_STENCILFUNC:
        return Lookup(CmpFuncs(), value);
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
        return Lookup(StencilOps(), value);
    case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE:
        return Lookup(FogModes(), value);
    case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        return Lookup(MaterialSources(), value);
    // These states hold a float's bit pattern in the DWORD. memcpy reinterprets it without
    // breaking aliasing rules, so the bits of 1.0f print as "1".
    case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY: {
        float f;
        std::memcpy(&f, &value, sizeof f);
        return FloatText(f);
    }
    // Colours and bit masks print in hex, so a colour-write mask of 0xF shows as "0x0000000F".
    case D3DRS_FOGCOLOR: case D3DRS_TEXTUREFACTOR: case D3DRS_AMBIENT: case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK: case D3DRS_COLORWRITEENABLE: case D3DRS_CLIPPLANEENABLE:
        return HexText(value);
    default:
        return std::to_string(value);
    }
}

std::string StageStateName(DWORD type)
{
    return Lookup(StageStates(), type);
}

std::string StageStateValueText(DWORD type, DWORD value)
{
    switch (type) {
    case D3DTSS_COLOROP: case D3DTSS_ALPHAOP:
        return Lookup(TextureOps(), value);
    case D3DTSS_COLORARG0: case D3DTSS_COLORARG1: case D3DTSS_COLORARG2: case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1: case D3DTSS_ALPHAARG2:
        return TextureArgText(value);
    case D3DTSS_MAGFILTER: case D3DTSS_MINFILTER: case D3DTSS_MIPFILTER:
        return Lookup(Filters(), value);
    case D3DTSS_ADDRESSU: case D3DTSS_ADDRESSV:
        return Lookup(Addresses(), value);
    case D3DTSS_BORDERCOLOR:
        return HexText(value);
    case D3DTSS_TEXCOORDINDEX: {
        std::string text;
        // The high bits select generated coordinates and the low sixteen bits the coordinate set,
        // and the normal flag is checked before the position flag. Example: the position flag with
        // set 1 gives "D3DTSS_TCI_CAMERASPACEPOSITION|1".
        if (value & D3DTSS_TCI_CAMERASPACENORMAL)
            text = "D3DTSS_TCI_CAMERASPACENORMAL|";
        else if (value & D3DTSS_TCI_CAMERASPACEPOSITION)
            text = "D3DTSS_TCI_CAMERASPACEPOSITION|";
        return text + std::to_string(value & 0xFFFF);
    }
    case D3DTSS_TEXTURETRANSFORMFLAGS: {
        if (value == 0)
            return "D3DTTFF_DISABLE";
        // The low byte is the coordinate count, and the projected flag is appended: count 2 with
        // D3DTTFF_PROJECTED gives "D3DTTFF_COUNT2|D3DTTFF_PROJECTED".
        std::string text = "D3DTTFF_COUNT" + std::to_string(value & 0xFF);
        if (value & D3DTTFF_PROJECTED)
            text += "|D3DTTFF_PROJECTED";
        return text;
    }
    default:
        return std::to_string(value);
    }
}

std::string TransformName(DWORD transform)
{
    switch (transform) {
    case D3DTS_WORLD: return "D3DTS_WORLD";
    case D3DTS_VIEW: return "D3DTS_VIEW";
    case D3DTS_PROJECTION: return "D3DTS_PROJECTION";
    default:
        // Texture transforms get their stage number, so D3DTS_TEXTURE0 + 3 gives "D3DTS_TEXTURE3";
        // any other value besides the three named transforms prints as decimal.
        if (transform >= D3DTS_TEXTURE0 && transform <= D3DTS_TEXTURE7)
            return "D3DTS_TEXTURE" + std::to_string(transform - D3DTS_TEXTURE0);
        return std::to_string(transform);
    }
}

std::string PrimitiveName(DWORD type)
{
    static const NameTable t = {{1, "D3DPT_POINTLIST"}, {2, "D3DPT_LINELIST"}, {3, "D3DPT_LINESTRIP"},
                                {4, "D3DPT_TRIANGLELIST"}, {5, "D3DPT_TRIANGLESTRIP"}, {6, "D3DPT_TRIANGLEFAN"}};
    return Lookup(t, type);
}

std::string FormatName(DWORD format)
{
    static const NameTable t = {{0, "D3DFMT_UNKNOWN"}, {20, "D3DFMT_R8G8B8"}, {21, "D3DFMT_A8R8G8B8"},
                                {22, "D3DFMT_X8R8G8B8"}, {28, "D3DFMT_A8"}, {75, "D3DFMT_D24S8"},
                                {101, "D3DFMT_INDEX16"}, {102, "D3DFMT_INDEX32"}};
    return Lookup(t, format);
}

std::string PoolName(DWORD pool)
{
    static const NameTable t = {{0, "D3DPOOL_DEFAULT"}, {1, "D3DPOOL_MANAGED"}, {2, "D3DPOOL_SYSTEMMEM"}};
    return Lookup(t, pool);
}

std::string FvfText(DWORD fvf)
{
    std::string text;
    // Appends a part, with a leading '|' unless it is the first.
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : "|") + part; };
    if (fvf & D3DFVF_XYZ)
        add("D3DFVF_XYZ");
    if (fvf & D3DFVF_NORMAL)
        add("D3DFVF_NORMAL");
    if (fvf & D3DFVF_DIFFUSE)
        add("D3DFVF_DIFFUSE");
    // The texture-coordinate count is shifted down out of its field: XYZ, DIFFUSE and one set read
    // "D3DFVF_XYZ|D3DFVF_DIFFUSE|D3DFVF_TEX1".
    if (fvf & D3DFVF_TEXCOUNT_MASK)
        add("D3DFVF_TEX" + std::to_string((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT));
    // Bits with no name here are shown together as one hex part, and a format of 0 reads "0".
    const DWORD rest = fvf & ~(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK);
    if (rest)
        add(HexText(rest));
    return text.empty() ? "0" : text;
}

std::string FlagsText(DWORD value, std::initializer_list<std::pair<DWORD, const char*>> names, const char* none)
{
    std::string text;
    DWORD rest = value;
    for (const auto& [bit, name] : names) {
        // An entry matches only when all its bits are set in the original value, so a multi-bit
        // entry never matches when only some of its bits are set. Zero entries are skipped because
        // they would match any value. The test reads value, not rest, so entries that share bits
        // can each be named.
        if ((value & bit) == bit && bit != 0) {
            if (!text.empty())
                text += '|';
            text += name;
            rest &= ~bit;
        }
    }
    if (rest) {
        if (!text.empty())
            text += '|';
        // Whatever no entry claimed follows in hex; ClearFlagsText of
        // D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER gives "D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER".
        text += HexText(rest);
    }
    // The text is empty only when value was zero, since every set bit is either named or left in
    // rest.
    return text.empty() ? none : text;
}

std::string ClearFlagsText(DWORD flags)
{
    return FlagsText(flags,
                     {{D3DCLEAR_TARGET, "D3DCLEAR_TARGET"}, {D3DCLEAR_ZBUFFER, "D3DCLEAR_ZBUFFER"},
                      {D3DCLEAR_STENCIL, "D3DCLEAR_STENCIL"}},
                     "0");
}

std::string ResultName(HRESULT result)
{
    switch (result) {
    case S_OK: return "S_OK";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case E_FAIL: return "E_FAIL";
    // Any other result prints as the hex of its bits, so a negative HRESULT shows all eight
    // digits.
    default: return HexText(static_cast<DWORD>(result));
    }
}

// ---------------------------------------------------------------------------
// Recording back end
// ---------------------------------------------------------------------------
namespace detail {
namespace {
// A back end that draws nothing: every call succeeds or reports nothing, except Draw, which copies
// the draw into the shared recorder. The shared_ptr keeps the recorder alive as long as the back
// end exists, even after the caller drops its own pointer.
class RecordBackend final : public BackendImpl {
public:
    explicit RecordBackend(std::shared_ptr<Recorder> recorder) : m_recorder(std::move(recorder)) {}

    HRESULT Start(const D3DPRESENT_PARAMETERS&) override { return S_OK; }
    HRESULT Reset(const D3DPRESENT_PARAMETERS&) override { return S_OK; }
    HRESULT Clear(const ShadowState&, DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override
    {
        return S_OK;
    }

    HRESULT Draw(const ShadowState& state, const DrawRequest& request) override
    {
        DrawSnapshot snapshot;
        snapshot.type = request.type;
        snapshot.indexed = request.indexed;
        snapshot.startVertex = request.startVertex;
        snapshot.minIndex = request.minIndex;
        snapshot.numVertices = request.numVertices;
        snapshot.startIndex = request.startIndex;
        snapshot.primitiveCount = request.primitiveCount;
        // The whole bound vertex buffer is copied, not just the vertices this draw uses, so later
        // changes to the buffer do not alter the snapshot.
        snapshot.vertices = request.vertices->Bytes();
        // Indexed draws copy vertexCount indices starting at startIndex, each narrowed to WORD
        // whatever the index buffer's format.
        if (request.indexed)
            for (UINT i = 0; i < request.vertexCount; ++i)
                snapshot.indices.push_back(static_cast<WORD>(request.indices->IndexAt(request.startIndex + i)));
        // A full copy of the state at draw time. The texture and buffer pointers in it are copied
        // as plain pointers, with no reference taken.
        snapshot.state = state;
        m_recorder->AddDraw(std::move(snapshot));
        // Returns S_OK even when AddDraw drops the snapshot at drawLimit.
        return S_OK;
    }

    HRESULT Present() override { return S_OK; }
    // There is no picture to read back, so callers always get false.
    bool ReadBackBuffer(Picture&) override { return false; }
    HRESULT DrawTextQuads(const ShadowState&, Texture&, const std::vector<TextQuad>&, D3DCOLOR) override
    {
        return S_OK;
    }
    void ForgetTexture(Texture&) override {}

private:
    std::shared_ptr<Recorder> m_recorder;
};
} // namespace

std::unique_ptr<BackendImpl> MakeRecordBackend(std::shared_ptr<Recorder> recorder)
{
    // The only way to create this back end, whose class stays in this file's unnamed namespace.
    return std::make_unique<RecordBackend>(std::move(recorder));
}
} // namespace detail

} // namespace d3d8
