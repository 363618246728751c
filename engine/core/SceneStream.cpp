/*
 * Reads and writes scenes as a flat sequence of object records after a version header, and keeps
 * the list of top-level objects that the stream holds counted references to. A load points a byte
 * window at memory, or at a file read in pieces, has the factory registry build one object per
 * record, and runs every object's Link once all records exist. It then checks the object graph,
 * and EndLoad drops every reference the load made, so only what the top-level list reaches
 * survives. A save registers objects starting from the top-level list and numbers them from 1. It
 * sizes each record with GetStreamSize and writes the records in that order, failing when any
 * record's byte count differs from its size. Reading and writing share m_position, m_size and the
 * window fields, and both paths reset them when they end.
 */
#include "engine/core/SceneStream.h"

#include "engine/core/FactoryRegistry.h"
#include "engine/effects/Controller.h"

#include <algorithm>
#include <cassert>

namespace Tnx {

SceneStream::SceneStream() = default;

SceneStream::~SceneStream()
{
    // Releases the stream's references to the top-level objects; anything held only by this list
    // is deleted here.
    RemoveAllTopLevel();
}

// ---- Top-level list --------------------------------------------------------

bool SceneStream::InsertTopLevel(Object* object)
{
    // Null and duplicates are rejected. IsTopLevel is a linear scan, so each insertion costs time
    // in proportion to the list's length.
    if (!object || IsTopLevel(object)) return false;
    m_topLevel.emplace_back(object);
    return true;
}

bool SceneStream::RemoveTopLevel(Object* object)
{
    auto it = std::find(m_topLevel.begin(), m_topLevel.end(), object);
    if (!object || it == m_topLevel.end()) return false;
    RefPointer<Object> keep = *it;  // released after the list is consistent
    m_topLevel.erase(it);
    return true;
}

void SceneStream::RemoveAllTopLevel()
{
    // Swapping into a local empties m_topLevel before any object is released, so a destructor that
    // runs during the release sees an empty list.
    std::vector<RefPointer<Object>> old;
    old.swap(m_topLevel);
}

Object* SceneStream::GetObjectAt(int index) const
{
    // An index outside 0..count-1 gives null rather than failing.
    if (index < 0 || index >= GetObjectCount()) return nullptr;
    return m_topLevel[static_cast<std::size_t>(index)].get();
}

bool SceneStream::IsTopLevel(const Object* object) const
{
    return std::any_of(m_topLevel.begin(), m_topLevel.end(),
                       [object](const RefPointer<Object>& p) { return p.get() == object; });
}

// ---- Reading -----------------------------------------------------------------

void SceneStream::Fail(const std::string& reason)
{
    // The first failure wins and later reasons are dropped, so m_error names the earliest problem
    // together with the byte position where it was found.
    if (!m_failed) {
        m_failed = true;
        m_error = reason + " (at byte " + std::to_string(m_position) + ")";
    }
}

void SceneStream::ReadBytes(void* out, std::size_t n)
{
    // Comparing n with m_size - m_position cannot overflow, as m_position + n could. On any
    // failure the output is zero-filled: a ReadInt with 3 bytes left returns 0 and fails the load.
    if (m_failed || !m_readBuffer || n > m_size - m_position) {
        std::memset(out, 0, n);
        if (!m_failed) Fail("the data ends inside a record");
        return;
    }
    // Fast path: the whole read lies inside the window. The buffer holds the window's bytes, so a
    // stream position maps to buffer offset m_position - m_windowStart.
    if (n <= m_windowEnd - m_position) {
        std::memcpy(out, m_readBuffer + (m_position - m_windowStart), n);
        m_position += n;
        return;
    }
    ReadAcrossWindow(static_cast<std::uint8_t*>(out), n);
}

// Copies out whatever is left in the window, then continues from the file. A remainder of at least
// FILE_PIECE bytes is read straight into out and leaves an empty window at the new position; a
// smaller one refills the buffer with the next piece and loops.
void SceneStream::ReadAcrossWindow(std::uint8_t* out, std::size_t n)
{
    while (n > 0) {
        const std::size_t inWindow = m_windowEnd - m_position;
        if (inWindow > 0) {
            const std::size_t take = std::min(n, inWindow);
            std::memcpy(out, m_readBuffer + (m_position - m_windowStart), take);
            m_position += take;
            out += take;
            n -= take;
            continue;
        }
        // The data ends where the file says it does (n was checked against
        // it); a file that is shorter now, or fails, fails the load.
        bool read = false;
        // Reaching this point means the window is exhausted. Without a file there is nothing to
        // refill from, so read stays false and the load fails.
        if (m_readFile && n >= FILE_PIECE) {
            read = std::fread(out, 1, n, m_readFile) == n;
            if (read) {
                m_position += n;
                m_windowStart = m_windowEnd = m_position;
                return;
            }
        } else if (m_readFile) {
            // The piece is capped by the bytes left before the declared end, so the last refill
            // never reads past it.
            const std::size_t piece = std::min(FILE_PIECE, m_size - m_position);
            read = std::fread(const_cast<std::uint8_t*>(m_readBuffer), 1, piece, m_readFile) == piece;
            m_windowStart = m_position;
            // A failed refill leaves an empty window, so no stale bytes are taken as the next
            // read.
            m_windowEnd = m_position + (read ? piece : 0);
        }
        if (!read) {
            std::memset(out, 0, n);
            Fail("the file cannot be read");
            return;
        }
    }
}

bool SceneStream::ReadBool()
{
    std::uint8_t byte = 0;
    ReadBytes(&byte, 1);
    // Any nonzero byte reads as true, not just 1.
    return byte != 0;
}

std::uint8_t SceneStream::ReadByte()
{
    std::uint8_t value = 0;
    ReadBytes(&value, 1);
    return value;
}

std::uint16_t SceneStream::ReadUShort()
{
    std::uint16_t value = 0;
    // The bytes are copied in stream order into the value's memory, so the host's byte order
    // decides the number; every multi-byte read and write here works the same way.
    ReadBytes(&value, sizeof value);
    return value;
}

std::int32_t SceneStream::ReadInt()
{
    std::int32_t value = 0;
    ReadBytes(&value, sizeof value);
    return value;
}

std::uint32_t SceneStream::ReadUInt()
{
    std::uint32_t value = 0;
    ReadBytes(&value, sizeof value);
    return value;
}

float SceneStream::ReadFloat()
{
    float value = 0.0f;
    ReadBytes(&value, sizeof value);
    return value;
}

std::optional<std::string> SceneStream::ReadString()
{
    const std::int32_t length = ReadInt();
    // A length below 1 gives nullopt without failing. Length 0 is what WriteString writes for
    // null, empty or absent text.
    if (m_failed || length < 1) return std::nullopt;
    // The length is checked against the bytes left before the string is allocated, so a corrupt
    // length cannot request a large allocation.
    if (static_cast<std::size_t>(length) > GetBytesLeft()) {
        Fail("a string does not fit in the bytes left");
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    ReadBytes(text.data(), text.size());
    if (m_failed) return std::nullopt;
    return text;
}

std::int32_t SceneStream::ReadCount(std::size_t elementSize)
{
    const std::int32_t count = ReadInt();
    if (m_failed) return 0;
    // The product is taken in 64 bits. With count 1000 and elementSize 4, at least 4000 bytes must
    // remain; a negative count always fails.
    if (count < 0 || static_cast<std::uint64_t>(count) * elementSize > GetBytesLeft()) {
        Fail("a count of " + std::to_string(count) + " does not fit in the bytes left");
        return 0;
    }
    return count;
}

std::int32_t SceneStream::ReadLinkArray(ObjectLink& link)
{
    // Each link is read as 4 bytes. On failure the result is 0, so a caller's loop over the count
    // runs no times.
    const std::int32_t count = ReadCount(4);
    for (std::int32_t i = 0; i < count && !m_failed; ++i) ReadLink(link);
    return m_failed ? 0 : count;
}

// ---- Load bookkeeping ------------------------------------------------------

ObjectLink& SceneStream::CreateLink(Object* object)
{
    // m_created holds a counted reference to every object built, which keeps it alive until
    // EndLoad whether or not anything else holds it. The returned reference stays valid because
    // each link lives in its own unique_ptr.
    m_created.emplace_back(object);
    m_links.push_back(std::make_unique<ObjectLink>(object));
    return *m_links.back();
}

bool SceneStream::MapObject(std::uint32_t linkId, ObjectLink* link)
{
    // False when the id is already mapped; the first mapping is kept.
    return m_linkMap.emplace(linkId, link).second;
}

Object* SceneStream::FindLoadedObject(std::uint32_t linkId) const
{
    // Id 0 stands for no object, which matches GetLinkId writing 0 for null or unregistered
    // objects.
    if (linkId == 0) return nullptr;
    auto it = m_linkMap.find(linkId);
    return (it == m_linkMap.end() || !it->second) ? nullptr : it->second->GetObject();
}

void SceneStream::NoteRawLink(const Object* target)
{
    // Uncounted links are noted so that, once the load ends, BackPointersNameSurvivors can check
    // that each target survives.
    m_rawTargets.push_back(target);
}

bool SceneStream::LoadBuffer(const void* buffer, std::size_t size, std::size_t offset)
{
    RemoveAllTopLevel();
    m_error.clear();
    // A version already set, as TakeHeader does before calling this, is kept; otherwise the
    // current version is assumed.
    if (!m_version.IsValid()) m_version = StreamVersion::Current();
    m_readBuffer = static_cast<const std::uint8_t*>(buffer);
    m_windowStart = 0;
    m_windowEnd = size;
    m_readFile = nullptr;
    m_size = size;
    // The offset is clamped to the size, so an offset past the end loads no records.
    m_position = std::min(offset, size);
    m_failed = false;
    // A null buffer of size 0 is not a failure: it loads zero records and succeeds.
    if (!m_readBuffer && size > 0) Fail("no data");
    return LoadRecords();
}

bool SceneStream::LoadRecords()
{
    const FactoryRegistry& registry = FactoryRegistry::Instance();
    while (!m_failed && m_position < m_size) {
        const std::size_t recordStart = m_position;
        std::optional<std::string> typeName = ReadString();
        bool marked = false;
        // A top-level marker string in place of a type name means a second string follows, and
        // that one is the type name.
        if (typeName && *typeName == TOP_LEVEL) {
            marked = true;
            typeName = ReadString();
        }
        if (m_failed) break;
        if (!typeName) {
            Fail("a record has no type name");
            break;
        }
        FactoryRegistry::CreateFunction create = registry.Find(*typeName);
        if (!create) {
            // Rewinding to the start of the record makes the byte offset in the error point at
            // that record.
            m_position = recordStart;
            Fail((registry.IsAbstract(*typeName) ? "the abstract type \"" : "the unknown type \"") +
                 *typeName + "\" names a record");
            break;
        }
        // The factory function is given the stream and reads the record's body itself.
        Object* object = create(*this);
        if (!object) {
            Fail("the type \"" + *typeName + "\" cannot be constructed from a file");
            break;
        }
        // Only marked objects join the top-level list. Unmarked ones live through m_created until
        // EndLoad and survive only if something reachable holds them.
        if (!m_failed && marked) InsertTopLevel(object);
    }

    if (!m_failed) {
        // Link runs only after every record has been read, so references to later records resolve.
        // It runs over the map in the map's own iteration order, so no Link may depend on another
        // object having been linked first.
        for (auto& [id, link] : m_linkMap) {
            if (link && link->GetObject()) link->GetObject()->Link(*this, *link);
            if (m_failed) break;
        }
    }
    const bool success = !m_failed && CheckLoadedGraph();
    EndLoad(success);
    return success;
}

bool SceneStream::CheckLoadedGraph()
{
    // The cycle check runs first: objects that hold each other through counted references would
    // never reach a count of 0.
    if (!HasNoCountedCycle()) return false;
    // Survivors are the objects reachable from the top-level list through counted links.
    // Everything else dies in EndLoad, so the remaining checks look only at survivors.
    const std::unordered_set<const Object*> alive = FindSurvivors();
    return BackPointersNameSurvivors(alive) && SurvivorsAgreeWithTheirLinks(alive) && ControllersSitInChains(alive);
}

bool SceneStream::HasNoCountedCycle()
{
    // Iterative depth-first search over the counted links.
    enum : std::uint8_t { White = 0, Grey, Black };
    // Looking up a missing object value-initialises its colour to 0, which is White.
    std::unordered_map<const Object*, std::uint8_t> colour;
    colour.reserve(m_created.size());
    struct Frame {
        const Object* object;
        std::vector<Object*> next;
        std::size_t index;
    };
    for (const RefPointer<Object>& root : m_created) {
        // A root already finished by an earlier search is skipped, so each object's links are
        // expanded at most once.
        if (colour[root.get()] != White) continue;
        std::vector<Frame> stack;
        // Marks the object Grey and records its counted targets up front, so each frame walks a
        // fixed list.
        auto push = [&stack, &colour](const Object* object) {
            colour[object] = Grey;
            Frame frame{object, {}, 0};
            object->ForEachCountedLink([&frame](Object* target) {
                if (target) frame.next.push_back(target);
            });
            stack.push_back(std::move(frame));
        };
        push(root.get());
        while (!stack.empty()) {
            // top is never used after push in the same iteration, because push may reallocate the
            // stack and leave the reference dangling.
            Frame& top = stack.back();
            if (top.index == top.next.size()) {
                colour[top.object] = Black;
                stack.pop_back();
                continue;
            }
            const Object* target = top.next[top.index++];
            const std::uint8_t c = colour[target];
            // A Grey target is on the current path, so the graph has a cycle: in A -> B -> A, B's
            // target A is still Grey.
            if (c == Grey) {
                m_error = std::string("a \"") + target->GetTypeInfo().GetName() +
                          "\" holds itself through its links (a cycle)";
                // Sets m_error directly rather than calling Fail, so the earlier error text is
                // replaced and m_failed is left for EndLoad to clear.
                return false;
            }
            // Black targets are already fully explored and free of cycles, so they are skipped.
            if (c == White) push(target);
        }
    }
    return true;
}

std::unordered_set<const Object*> SceneStream::FindSurvivors() const
{
    // Whatever the top-level list reaches through counted links.
    std::unordered_set<const Object*> alive;
    std::vector<const Object*> pending;
    for (const RefPointer<Object>& object : m_topLevel) {
        // insert(...).second is false for an object already in the set, so each object is queued
        // once even when it is listed twice.
        if (alive.insert(object.get()).second) pending.push_back(object.get());
    }
    while (!pending.empty()) {
        const Object* object = pending.back();
        pending.pop_back();
        object->ForEachCountedLink([&alive, &pending](Object* target) {
            if (target && alive.insert(target).second) pending.push_back(target);
        });
    }
    return alive;
}

bool SceneStream::BackPointersNameSurvivors(const std::unordered_set<const Object*>& alive)
{
    std::unordered_set<const Object*> created;
    for (const RefPointer<Object>& object : m_created) created.insert(object.get());
    for (const Object* target : m_rawTargets) {
        // Only targets built by this load are checked. A raw link to an object from outside the
        // load passes.
        if (!alive.count(target) && created.count(target)) {
            m_error = std::string("a link names a \"") + target->GetTypeInfo().GetName() +
                      "\" that nothing keeps";
            return false;
        }
    }
    return true;
}

bool SceneStream::SurvivorsAgreeWithTheirLinks(const std::unordered_set<const Object*>& alive)
{
    for (const Object* object : alive) {
        if (!object->IsConsistentAfterLoad()) {
            m_error = std::string("the links of a \"") + object->GetTypeInfo().GetName() +
                      "\" contradict each other";
            return false;
        }
    }
    return true;
}

bool SceneStream::ControllersSitInChains(const std::unordered_set<const Object*>& alive)
{
    // Each chain member was checked to name the chain's owner, so it is
    // enough that a controller naming an object sits in some chain.
    std::unordered_set<const Controller*> chained;
    for (const Object* object : alive) {
        for (const Controller* c = object->GetControllers(); c; c = c->GetNext()) {
            // Every controller is visited at most once in total, so the walk is linear in the
            // number of controllers.
            if (!chained.insert(c).second) break;  // the rest was walked before
        }
    }
    for (const Object* object : alive) {
        const Controller* controller = object->CastTo<Controller>();
        // A controller that names no object does not need to be in any chain.
        if (controller && controller->GetObject() && !chained.count(controller)) {
            m_error = "a controller names an object that does not hold it";
            return false;
        }
    }
    return true;
}

void SceneStream::EndLoad(bool success)
{
    // The error text is filled in when it is empty, and the top-level list is cleared, so a failed
    // load leaves no partly built scene.
    if (!success) {
        if (m_error.empty()) m_error = "the load failed";
        RemoveAllTopLevel();
        // Cut every link first so that objects holding each other are freed.
        for (RefPointer<Object>& object : m_created) object->ReleaseLinks();
    }
    m_rawTargets.clear();
    m_linkMap.clear();
    m_links.clear();
    // Swapping first empties m_created before any release runs, so destructors that run in the
    // release see empty load bookkeeping.
    std::vector<RefPointer<Object>> created;
    created.swap(m_created);
    created.clear();  // unreferenced records die here
    // The read state is reset and m_failed cleared; the result survives only in m_error and the
    // return value, and m_version is kept.
    m_readBuffer = nullptr;
    m_windowStart = 0;
    m_windowEnd = 0;
    m_readFile = nullptr;
    m_size = 0;
    m_position = 0;
    m_failed = false;
}

bool SceneStream::LoadFromMemory(const void* data, std::size_t size)
{
    RemoveAllTopLevel();
    if (!data || size < static_cast<std::size_t>(StreamVersion::HEADER_SIZE)) {
        m_error = "the data is shorter than the 21-byte header";
        return false;
    }
    // The header is parsed first so that LoadBuffer keeps its version; the records begin straight
    // after the header.
    return TakeHeader(data) && LoadBuffer(data, size, StreamVersion::HEADER_SIZE);
}

bool SceneStream::TakeHeader(const void* header)
{
    char text[StreamVersion::HEADER_SIZE];
    // Copies exactly HEADER_SIZE bytes into a local array and hands that array, as it is, to
    // StreamVersion::Parse.
    std::memcpy(text, header, sizeof text);
    m_version = StreamVersion::Parse(text);
    if (!m_version.IsValid()) {
        m_error = "the header is not \"Tarnuxe Version \" and a valid version";
        return false;
    }
    return true;
}

// ---- Writing -----------------------------------------------------------------

void SceneStream::WriteBytes(const void* data, std::size_t n)
{
    // Nearly every write fits in the window (every one when the buffer
    // holds the whole save).
    if (n - 1 < m_windowEnd - m_position) {
        // Reached when n - 1 is less than the bytes left in the window: n = 4 with 4 left passes,
        // since 3 < 4. n = 0 wraps to the largest size_t and falls through to the n > 0 test, so
        // an empty write does nothing.
        std::memcpy(m_writeBuffer + (m_position - m_windowStart), data, n);
        m_position += n;
        return;
    }
    if (n > 0) WriteBeyondWindow(static_cast<const std::uint8_t*>(data), n);
}

void SceneStream::WriteBeyondWindow(const std::uint8_t* data, std::size_t n)
{
    // After a failure every write is dropped. FailWrite also makes the window end equal the
    // position, so the fast path refuses too.
    if (m_failed) return;
    // Without a sink the window is the whole buffer, so landing here means the write runs past the
    // record sizes; the comparison is arranged so it cannot overflow.
    if (!m_writeBuffer || !m_writeSink || n > m_size - m_position) {
        FailWrite("a record is longer than its stream size");
        return;
    }
    // Bytes still waiting in the window go to the sink first, so the output keeps stream order.
    if (!FlushWindow()) return;
    // A short write starts a fresh window at the start of the buffer; a write of FILE_PIECE bytes
    // or more goes past the buffer to the sink.
    if (n < FILE_PIECE) {
        std::memcpy(m_writeBuffer, data, n);
        m_position += n;
    } else if (m_writeSink(data, n)) {
        // Large arrays go straight to the file.
        m_position += n;
        m_windowStart = m_windowEnd = m_position;
    } else {
        FailWrite("the file cannot be written");
        return;
    }
    // The new window reaches at most FILE_PIECE bytes past its start and never beyond the declared
    // size.
    m_windowEnd = std::min(m_windowStart + FILE_PIECE, m_size);
}

bool SceneStream::FlushWindow()
{
    // The bytes between the window's start and the position are the ones written but not yet
    // handed to the sink.
    const std::size_t waiting = m_position - m_windowStart;
    if (waiting > 0 && !m_writeSink(m_writeBuffer, waiting)) {
        FailWrite("the file cannot be written");
        return false;
    }
    m_windowStart = m_windowEnd = m_position;
    return true;
}

void SceneStream::FailWrite(const char* reason)
{
    // Unlike Fail, this always overwrites m_error with the latest reason.
    m_failed = true;
    m_error = reason;
    // Nothing more goes into the window.
    m_windowEnd = m_position;
}

void SceneStream::WriteBool(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    WriteBytes(&byte, 1);
}

void SceneStream::WriteByte(std::uint8_t value) { WriteBytes(&value, 1); }
void SceneStream::WriteUShort(std::uint16_t value) { WriteBytes(&value, sizeof value); }
void SceneStream::WriteInt(std::int32_t value) { WriteBytes(&value, sizeof value); }
void SceneStream::WriteUInt(std::uint32_t value) { WriteBytes(&value, sizeof value); }
void SceneStream::WriteFloat(float value) { WriteBytes(&value, sizeof value); }

void SceneStream::WriteString(const char* text)
{
    // Null text writes length 0, which ReadString reads back as nullopt.
    const std::size_t length = text ? std::strlen(text) : 0;
    WriteInt(static_cast<std::int32_t>(length));
    if (length > 0) WriteBytes(text, length);
}

void SceneStream::WriteString(const std::optional<std::string>& text)
{
    // Both nullopt and an empty string write length 0, so they cannot be told apart when read
    // back.
    const std::size_t length = text ? text->size() : 0;
    WriteInt(static_cast<std::int32_t>(length));
    if (length > 0) WriteBytes(text->data(), length);
}

bool SceneStream::RegisterObject(const Object* object)
{
    if (!object) return false;
    // Ids are positions in the save order plus 1, which keeps 0 free for null.
    const auto id = static_cast<std::uint32_t>(m_saveOrder.size() + 1);
    // False for an object already registered, so its first registration fixes its id and its place
    // in the save order.
    if (!m_saveIds.emplace(object, id).second) return false;
    m_saveOrder.push_back(object);
    return true;
}

std::uint32_t SceneStream::GetLinkId(const Object* object) const
{
    if (!object) return 0;
    auto it = m_saveIds.find(object);
    // An unregistered object gets 0, the same as null.
    return it == m_saveIds.end() ? 0 : it->second;
}

void SceneStream::RegisterTopLevel()
{
    // Clearing first makes ids start at 1 on every pass.
    m_saveIds.clear();
    m_saveOrder.clear();
    // Each top-level object's Register adds itself and whatever it chooses to register, which sets
    // the save order.
    for (const RefPointer<Object>& object : m_topLevel) object->Register(*this);
}

void SceneStream::EndRegister()
{
    m_saveIds.clear();
    m_saveOrder.clear();
}

bool SceneStream::SaveBuffer(std::vector<std::uint8_t>& out)
{
    // out is cleared up front and only receives the buffer on success, so a failed save leaves it
    // empty.
    out.clear();
    std::vector<std::uint8_t> buffer;
    const bool success = SaveRecords([&buffer](std::size_t size) {
        buffer.resize(size);
        return buffer.data();
    });
    if (success) out.swap(buffer);
    return success;
}

bool SceneStream::SaveRecords(const std::function<std::uint8_t*(std::size_t)>& allocate)
{
    m_error.clear();
    RegisterTopLevel();

    // Each record's size, asked once: the buffer is made of their sum, and
    // each record must fill exactly its own.
    std::unordered_set<const Object*> topLevel;
    for (const RefPointer<Object>& object : m_topLevel) topLevel.insert(object.get());
    std::vector<std::size_t> sizes;
    sizes.reserve(m_saveOrder.size());
    std::size_t size = 0;
    // Each record's size is its GetStreamSize, plus TOP_LEVEL_SIZE when the object is top-level: a
    // top-level object with a stream size of 40 takes TOP_LEVEL_SIZE + 40.
    for (const Object* object : m_saveOrder) {
        sizes.push_back((topLevel.count(object) ? TOP_LEVEL_SIZE : 0) +
                        static_cast<std::size_t>(object->GetStreamSize()));
        size += sizes.back();
    }

    m_writeBuffer = allocate(size);
    m_size = size;
    m_position = 0;
    m_windowStart = 0;
    // No window when there is no buffer; a window of at most FILE_PIECE bytes when writing through
    // a sink; otherwise the whole buffer. With a null buffer and a nonzero size, every write goes
    // to WriteBeyondWindow and fails.
    m_windowEnd = m_writeBuffer == nullptr ? 0 : m_writeSink ? std::min(FILE_PIECE, size) : size;
    m_failed = false;
    for (std::size_t k = 0; k < m_saveOrder.size(); ++k) {
        const Object* object = m_saveOrder[k];
        const std::size_t start = m_position;
        // The marker comes before the record, in the order LoadRecords expects.
        if (topLevel.count(object)) WriteString(TOP_LEVEL);
        object->Save(*this);
        // Each record has to fill exactly its own size, so a wrong GetStreamSize is reported
        // against the object that caused it.
        if (!m_failed && m_position - start != sizes[k]) {
            m_failed = true;
            m_error = std::string("a \"") + object->GetTypeInfo().GetName() +
                      "\" wrote a record of another size than its stream size";
        }
        if (m_failed) break;
    }
    // Hands the last partial window to the sink.
    if (m_writeSink && !m_failed) FlushWindow();
    // Also requires the whole buffer to be filled, not only that no single record failed.
    const bool success = !m_failed && m_position == size;
    if (!success && m_error.empty()) m_error = "the records do not fill the buffer";
    m_writeBuffer = nullptr;
    m_size = 0;
    m_position = 0;
    m_windowStart = 0;
    m_windowEnd = 0;
    // Write state is reset and m_failed cleared; on failure the result survives in m_error and the
    // return value.
    m_failed = false;
    EndRegister();
    return success;
}

std::size_t SceneStream::GetMemoryUsed()
{
    RegisterTopLevel();
    std::size_t total = 0;
    // Sums over the register order, so an object registered once is counted once however many
    // objects hold it.
    for (const Object* object : m_saveOrder) total += static_cast<std::size_t>(object->GetMemorySize());
    EndRegister();
    return total;
}

std::size_t SceneStream::GetDiskUsed()
{
    RegisterTopLevel();
    std::size_t total = 0;
    // Sums record bodies only. TOP_LEVEL markers and the header are left out, so the total is
    // smaller than SaveBuffer's output by those bytes.
    for (const Object* object : m_saveOrder) total += static_cast<std::size_t>(object->GetStreamSize());
    EndRegister();
    return total;
}

std::vector<const Object*> SceneStream::GetSaveOrder()
{
    RegisterTopLevel();
    // The order is copied out before EndRegister clears it.
    std::vector<const Object*> order = m_saveOrder;
    EndRegister();
    return order;
}

std::unique_ptr<PrintTree> SceneStream::BuildPrintTree(const std::string& title) const
{
    auto tree = std::make_unique<PrintTree>(1, 0, GetObjectCount(), 0);
    tree->SetString(0, title);
    // One child per top-level object, in list order.
    for (int i = 0; i < GetObjectCount(); ++i) tree->SetChild(i, GetObjectAt(i)->BuildPrintTree());
    return tree;
}

} // namespace Tnx
