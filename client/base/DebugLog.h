#pragma once
// The client's diagnostic stream: each line is written, then flushed, and a
// flush hands at most 4,096 characters to the debugger output
// (platform::win32::OutputDebugString). Local DebugLog objects write to the
// same sink as the process-wide one.

#include <ostream>
#include <streambuf>
#include <string>

namespace korvanth::client {

class DebugOutputBuf : public std::streambuf {
public:
    static constexpr std::size_t BufferSize = 4096;
    DebugOutputBuf();

protected:
    int sync() override;
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    std::string m_pending;
};

class DebugLog : public std::ostream {
public:
    DebugLog();
    static DebugLog& Instance();

private:
    DebugOutputBuf m_buf;
};

} // namespace korvanth::client
