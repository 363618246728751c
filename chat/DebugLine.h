#pragma once
// The chat module's debug lines. A line is given in pieces (texts, the XML
// library's 16-bit texts, numbers) and reaches the client's debug log as one
// line, flushed. While no debug output listens nothing is built: the stream
// parser and the command handler write lines for every stanza.

#include "chat/XercesText.h"
#include "client/base/DebugLog.h"
#include "platform/win32/DebugOutput.h"

#include <concepts>
#include <string>
#include <string_view>

namespace korvanth::chat {

namespace debug_line {

inline void Append(std::string& line, std::string_view text)
{
    line.append(text);
}

inline void Append(std::string& line, char c)
{
    line += c;
}

// Library text; nothing for a null text.
inline void Append(std::string& line, const XMLCh* text)
{
    if (text != nullptr)
        AppendUtf8(line, text, std::char_traits<XMLCh>::length(text));
}

inline void Append(std::string& line, std::u16string_view text)
{
    AppendUtf8(line, text.data(), text.size());
}

// Numbers as std::to_string writes them; characters and truth values are
// not numbers here.
template <typename T>
concept Number = std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool>;

void Append(std::string& line, Number auto number)
{
    line += std::to_string(number);
}

} // namespace debug_line

// Text written as it is, flushed (no line end added).
template <typename... Pieces>
void DebugText(const Pieces&... pieces)
{
    if (!platform::win32::IsDebugOutputListening())
        return;
    std::string text;
    (debug_line::Append(text, pieces), ...);
    client::DebugLog::Instance() << text << std::flush;
}

// The same with a line end.
template <typename... Pieces>
void DebugLine(const Pieces&... pieces)
{
    DebugText(pieces..., '\n');
}

} // namespace korvanth::chat
