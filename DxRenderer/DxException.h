#pragma once
// What every failing device call of the renderer throws: the source unit of
// the call ("TnxDxRenderer", "TnxDxCamera", "TnxDxLightState", ...), its
// line, a newline followed by the call's name, and the call's result (0 for
// a creation call that returned nothing). Thrown by value; catch it by
// reference.

#include "platform/d3d8/WinTypes.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace Tnx {

class DxException : public std::runtime_error {
public:
    DxException(const char* file, int line, const char* callName, HRESULT result)
        : std::runtime_error(Describe(file, line, callName, result)), m_file(file ? file : ""), m_line(line),
          m_message(std::string("\n") + (callName ? callName : "")), m_result(result)
    {
    }

    const std::string& GetFile() const { return m_file; }
    int GetLine() const { return m_line; }
    // "\n" followed by the failing call's name.
    const std::string& GetMessage() const { return m_message; }
    HRESULT GetResult() const { return m_result; }

private:
    static std::string Describe(const char* file, int line, const char* callName, HRESULT result)
    {
        char text[256];
        std::snprintf(text, sizeof text, "%s(%d): %s failed with 0x%08X", file ? file : "?", line,
                      callName ? callName : "?", static_cast<unsigned>(result));
        return text;
    }

    std::string m_file;
    int m_line;
    std::string m_message;
    HRESULT m_result;
};

} // namespace Tnx

// Throws a DxException from `unit` when the device call's result is a failure.
#define TNX_DX_CHECK(unit, callName, expression)                              \
    do {                                                                      \
        const HRESULT tnxDxResult_ = (expression);                            \
        if (FAILED(tnxDxResult_))                                             \
            throw ::Tnx::DxException(unit, __LINE__, callName, tnxDxResult_); \
    } while (false)
