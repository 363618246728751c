/*
 * Collects what is written to a DebugLog in a string and hands it to the debugger output only on a
 * flush. Each DebugLog owns its own buffer, but every buffer sends through the same platform call.
 */
#include "client/base/DebugLog.h"

#include "platform/win32/DebugOutput.h"

namespace korvanth::client {

DebugOutputBuf::DebugOutputBuf() = default;

int DebugOutputBuf::sync()
{
    if (m_pending.empty())
        return 0;
    // Text past BufferSize is dropped, not kept for a later flush: 5,000 pending characters send
    // the first 4,096 and the rest are cleared.
    if (m_pending.size() > BufferSize)
        m_pending.resize(BufferSize);
    platform::win32::OutputDebugString(m_pending);
    m_pending.clear();
    return 0;
}

DebugOutputBuf::int_type DebugOutputBuf::overflow(int_type ch)
{
    // EOF is not a character. not_eof reports success without storing anything.
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    m_pending += traits_type::to_char_type(ch);
    return ch;
}

std::streamsize DebugOutputBuf::xsputn(const char* s, std::streamsize n)
{
    if (n > 0)
        m_pending.append(s, static_cast<std::size_t>(n));
    return n;
}

DebugLog::DebugLog()
    : std::ostream(nullptr)
{
    // Base classes are built before members, so the stream starts without a buffer and m_buf is
    // attached only once it exists.
    rdbuf(&m_buf);
}

DebugLog& DebugLog::Instance()
{
    static DebugLog log;
    return log;
}

} // namespace korvanth::client
