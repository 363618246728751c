#pragma once
// Reads and writes scene files: the 21-byte version header, then records
// back to back. A record is an optional "Top Level" marker string, the type
// name string, then the object's fields as its class's Save writes them.
//
// Loading constructs each record's object through the FactoryRegistry, then
// resolves the links between them in ascending link-ID order. Every read is
// bounded: once a read would pass the end of the buffer (or a count cannot
// fit in what is left) the stream is failed, later reads return zeros, and
// the load returns false having released everything it created. After the
// links are resolved the loaded graph is checked: counted links must not form
// a cycle, back pointers must name objects that survive the load, and each
// class's own consistency check must pass.
//
// Saving registers the objects reachable from the top-level list in a
// depth-first pre-order, gives them link IDs 1, 2, 3... in that order, sizes
// the records exactly and writes them (into one buffer, or to a file through
// a window of bounded size); any class whose Save disagrees with its
// GetStreamSize fails the save instead of overrunning the buffer. A file is
// replaced only by a save that succeeds.

#include "engine/core/Object.h"
#include "engine/core/ObjectLink.h"
#include "engine/core/StreamVersion.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tnx {

class SceneStream {
public:
    static constexpr const char* TOP_LEVEL = "Top Level";
    // Length word plus the 9 bytes of "Top Level".
    static constexpr int TOP_LEVEL_SIZE = 13;

    SceneStream();
    ~SceneStream();
    SceneStream(const SceneStream&) = delete;
    SceneStream& operator=(const SceneStream&) = delete;

    // Top-level list: each entry holds one reference.
    bool InsertTopLevel(Object* object);
    bool RemoveTopLevel(Object* object);
    void RemoveAllTopLevel();
    int GetObjectCount() const { return static_cast<int>(m_topLevel.size()); }
    Object* GetObjectAt(int index) const;
    bool IsTopLevel(const Object* object) const;

    // Whole files (internal path form).
    bool LoadFile(const std::string& fileName);
    bool SaveFile(const std::string& fileName);
    // A whole file's bytes already in memory: header, then records.
    bool LoadFromMemory(const void* data, std::size_t size);
    // Records only, read with the stream's version (the current layout when
    // no valid version was set).
    bool LoadBuffer(const void* buffer, std::size_t size, std::size_t offset);
    // Records only, as LoadBuffer reads them.
    bool SaveBuffer(std::vector<std::uint8_t>& out);
    // The print trees of the top-level objects under a line naming the file.
    bool SaveText(const std::string& fileName, int tabSize);
    std::unique_ptr<PrintTree> BuildPrintTree(const std::string& title) const;

    // Sums over everything reachable from the top-level list. GetDiskUsed
    // counts neither the header nor the "Top Level" markers.
    std::size_t GetMemoryUsed();
    std::size_t GetDiskUsed();
    // The objects a save writes, in the order it writes them.
    std::vector<const Object*> GetSaveOrder();

    const StreamVersion& GetVersion() const { return m_version; }
    void SetVersion(const StreamVersion& version) { m_version = version; }
    // What made the last load or save fail ("" after a success).
    const std::string& GetLastError() const { return m_error; }

    // ---- Reading, for the classes' Load --------------------------------
    bool HasFailed() const { return m_failed; }
    // Fails the load with a reason (a class that meets an impossible value).
    void Fail(const std::string& reason);
    std::size_t GetBytesLeft() const { return m_failed ? 0 : m_size - m_position; }
    std::size_t GetPosition() const { return m_position; }

    bool ReadBool();              // one byte; nonzero is true
    std::uint8_t ReadByte();
    std::uint16_t ReadUShort();
    std::int32_t ReadInt();
    std::uint32_t ReadUInt();
    float ReadFloat();
    // Fixed-size values (Vector2, Vector3, ColorRGB, ...), copied bit for bit.
    template <class T>
    T ReadValue();
    // Length word, then the bytes; a length below 1 gives no string.
    std::optional<std::string> ReadString();
    // A count for elementSize-byte elements that follow: fails the load when
    // it is negative or the elements cannot fit in the bytes left. 0 then.
    std::int32_t ReadCount(std::size_t elementSize);
    // count packed values (count checked against the bytes left first);
    // also byte runs (std::uint8_t) and 16-bit arrays.
    template <class T>
    bool ReadArray(std::vector<T>& out, std::int32_t count);
    // n raw bytes (pixel blocks); fails the load when they do not fit.
    void ReadRawBytes(void* out, std::size_t n) { ReadBytes(out, n); }
    // An optional array's presence word (tested against zero only).
    bool ReadPresence() { return ReadUInt() != 0; }
    // A link: the ID is recorded in link for the Link pass.
    void ReadLink(ObjectLink& link) { link.AddLinkId(ReadUInt()); }
    // An array of links (count, then the IDs); returns the count.
    std::int32_t ReadLinkArray(ObjectLink& link);

    // ---- Load bookkeeping ----------------------------------------------
    // Called by each class's stream constructor: the stream keeps the new
    // object alive until the load is over and owns its link record.
    ObjectLink& CreateLink(Object* object);
    // False, and no change, when the ID is already taken.
    bool MapObject(std::uint32_t linkId, ObjectLink* link);
    // The object recorded under the ID; null for 0 and unknown IDs.
    Object* FindLoadedObject(std::uint32_t linkId) const;
    // Back pointers (not counted) resolved by a Link are checked at the end
    // of the load: their targets must survive it.
    void NoteRawLink(const Object* target);

    // ---- Writing, for the classes' Save ----------------------------------
    void WriteBool(bool value);
    void WriteByte(std::uint8_t value);
    void WriteUShort(std::uint16_t value);
    void WriteInt(std::int32_t value);
    void WriteUInt(std::uint32_t value);
    void WriteFloat(float value);
    template <class T>
    void WriteValue(const T& value);
    // Null and empty strings are written with length 0.
    void WriteString(const char* text);
    void WriteString(const std::optional<std::string>& text);
    template <class T>
    void WriteArray(const T* values, std::size_t count);
    void WriteRawBytes(const void* data, std::size_t n) { WriteBytes(data, n); }
    // Presence word of an optional array: 1 or 0.
    void WritePresence(bool present) { WriteUInt(present ? 1u : 0u); }
    void WriteLink(const Object* target) { WriteUInt(GetLinkId(target)); }

    // ---- Save bookkeeping ----------------------------------------------
    // Enters the object in the save order and gives it the next link ID;
    // false when it is already there.
    bool RegisterObject(const Object* object);
    // The link ID given to a registered object; 0 for null or unregistered.
    std::uint32_t GetLinkId(const Object* object) const;

    // Byte sizes of the stream encodings, for GetStreamSize.
    static int StringSize(const char* text) { return 4 + static_cast<int>(text ? std::strlen(text) : 0); }
    static int StringSize(const std::optional<std::string>& text)
    {
        return 4 + static_cast<int>(text ? text->size() : 0);
    }

private:
    // A file is read in pieces of this size through the window (larger
    // arrays go straight from the file to their place).
    static constexpr std::size_t FILE_PIECE = std::size_t{1} << 20;

    void ReadBytes(void* out, std::size_t n);
    // A read that passes the window's end: the rest of the window, then the
    // file's next pieces.
    void ReadAcrossWindow(std::uint8_t* out, std::size_t n);
    // Takes a file header's version; false (and the error) when it is none.
    bool TakeHeader(const void* header);
    // The records from m_position on (the reading set up), then the links
    // and the checks.
    bool LoadRecords();
    void WriteBytes(const void* data, std::size_t n);
    // A write that does not fit in the window: during a file save the
    // window goes to the sink first (a large write goes straight after it);
    // otherwise the save fails.
    void WriteBeyondWindow(const std::uint8_t* data, std::size_t n);
    // Hands the bytes waiting in the window to the sink; false (and the
    // save failed) when the file cannot take them.
    bool FlushWindow();
    void FailWrite(const char* reason);
    // The checks after the links are resolved, in this order; each sets the
    // error when it fails.
    bool CheckLoadedGraph();
    // Counted links form no cycle.
    bool HasNoCountedCycle();
    // What the top-level list reaches through counted links.
    std::unordered_set<const Object*> FindSurvivors() const;
    // Back pointers name no loaded object that dies with the load.
    bool BackPointersNameSurvivors(const std::unordered_set<const Object*>& alive);
    // Each survivor's own consistency check passes.
    bool SurvivorsAgreeWithTheirLinks(const std::unordered_set<const Object*>& alive);
    // A controller that names an object sits in that object's chain.
    bool ControllersSitInChains(const std::unordered_set<const Object*>& alive);
    void EndLoad(bool success);
    // Registers, sizes and writes every record into the buffer that
    // allocate(size) gives for them; during a file save, into the window
    // that allocate gives, which the sink empties.
    bool SaveRecords(const std::function<std::uint8_t*(std::size_t)>& allocate);
    void RegisterTopLevel();
    void EndRegister();

    StreamVersion m_version;
    std::vector<RefPointer<Object>> m_topLevel;
    std::string m_error;

    // The data being read or written: m_size bytes in all, the next one at
    // m_position. Reading sees it through a window: m_readBuffer holds the
    // bytes from m_windowStart to m_windowEnd (the whole data when it is in
    // memory; a piece of it at a time when a file is read).
    const std::uint8_t* m_readBuffer = nullptr;
    std::size_t m_windowStart = 0;
    std::size_t m_windowEnd = 0;
    std::FILE* m_readFile = nullptr;
    std::uint8_t* m_writeBuffer = nullptr;
    // Writing goes through a window the same way: m_writeBuffer holds the
    // bytes from m_windowStart on and has room up to m_windowEnd (the whole
    // data for a buffer save; a piece at a time for a file save, whose
    // window the sink empties). The window of file saves is kept from one
    // save to the next.
    std::function<bool(const std::uint8_t*, std::size_t)> m_writeSink;
    std::unique_ptr<std::uint8_t[]> m_saveWindow;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
    bool m_failed = false;

    // During a load.
    std::map<std::uint32_t, ObjectLink*> m_linkMap;
    std::vector<std::unique_ptr<ObjectLink>> m_links;
    std::vector<RefPointer<Object>> m_created;
    std::vector<const Object*> m_rawTargets;

    // During a save.
    std::unordered_map<const Object*, std::uint32_t> m_saveIds;
    std::vector<const Object*> m_saveOrder;
};

// Values streamed by copying their bytes: plain numbers and structs of them.
// A bool is one byte on file (use ReadBool); long is 8 bytes here but 4 on
// file (use std::int32_t).
template <class T>
inline constexpr bool IsStreamValue = std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool> &&
                                      !std::is_pointer_v<T> && !std::is_same_v<T, long> &&
                                      !std::is_same_v<T, unsigned long>;

// The loaded object a link names, when it is of the type the field holds;
// null otherwise (wrong type, ID 0, unknown ID).
template <class T>
T* ResolveLink(SceneStream& stream, ObjectLink& link)
{
    Object* object = stream.FindLoadedObject(link.NextLinkId());
    return object ? object->CastTo<T>() : nullptr;
}

// The same for a back pointer (not counted): its target is checked to
// survive the load.
template <class T>
T* ResolveRawLink(SceneStream& stream, ObjectLink& link)
{
    T* object = ResolveLink<T>(stream, link);
    if (object) stream.NoteRawLink(object);
    return object;
}

// The stream constructor every concrete class registers.
template <class T>
Object* CreateFromStream(SceneStream& stream)
{
    T* object = new T;
    ObjectLink& link = stream.CreateLink(object);
    object->Load(stream, link);
    return object;
}

template <class T>
T SceneStream::ReadValue()
{
    static_assert(IsStreamValue<T>, "stream values are trivially copyable and not bool");
    T value{};
    ReadBytes(&value, sizeof(T));
    return value;
}

template <class T>
bool SceneStream::ReadArray(std::vector<T>& out, std::int32_t count)
{
    static_assert(IsStreamValue<T>, "stream values are trivially copyable and not bool");
    out.clear();
    if (m_failed) return false;
    if (count < 0 || static_cast<std::uint64_t>(count) * sizeof(T) > GetBytesLeft()) {
        Fail("an array does not fit in the bytes left");
        return false;
    }
    out.resize(static_cast<std::size_t>(count));
    if (count > 0) ReadBytes(out.data(), out.size() * sizeof(T));
    return !m_failed;
}

template <class T>
void SceneStream::WriteValue(const T& value)
{
    static_assert(IsStreamValue<T>, "stream values are trivially copyable and not bool");
    WriteBytes(&value, sizeof(T));
}

template <class T>
void SceneStream::WriteArray(const T* values, std::size_t count)
{
    static_assert(IsStreamValue<T>, "stream values are trivially copyable and not bool");
    if (count > 0) WriteBytes(values, count * sizeof(T));
}

static_assert(std::endian::native == std::endian::little, "scene files are little-endian");

} // namespace Tnx
