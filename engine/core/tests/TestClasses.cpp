/*
 * Implements type registration and the stream, print, search and link hooks of the test classes
 * TestNode and TestBlob. Each Load reads its fields in the order the matching Save writes them,
 * and each GetStreamSize adds up the byte widths of those same writes, so the three must change
 * together. TestNode loads in two phases: Load reads the link ids and sizes the child slots, and
 * Link later resolves them in the same order. Register walks the children and watch so they are
 * written with the node. ForEachCountedLink reports the children but not watch.
 */
#include "TestClasses.h"

#include "SceneGraphTestClasses.h"

#include "engine/core/EngineClasses.h"

namespace Tnx::test {

TNX_IMPLEMENT_TYPE(TestNode, Object)
TNX_IMPLEMENT_TYPE(TestController, Controller)
TNX_IMPLEMENT_TYPE(TestBlob, Object)
TNX_IMPLEMENT_TYPE(TestFields, Object)

namespace {
// Listed in the order of the Mode enumerators MODE_OFF, MODE_ON and MODE_AUTO (0, 1, 2).
const char* const MODE_TEXTS[] = {"OFF", "ON", "AUTO"};
} // namespace

const fields::NameTable TestFields::MODE_NAMES(MODE_TEXTS);

void RegisterTestClasses()
{
    RegisterClass<TestNode>();
    RegisterClass<TestController>();
    RegisterSceneGraphTestClasses();
    RegisterClass<TestBlob>();
    RegisterClass<TestFields>();
}

void TestNode::Load(SceneStream& stream, ObjectLink& link)
{
    Object::Load(stream, link);
    value = stream.ReadFloat();
    position = stream.ReadValue<Vector3>();
    uv = stream.ReadValue<Vector2>();
    color = stream.ReadValue<ColorRGB>();
    flag = stream.ReadBool();
    number = stream.ReadInt();
    // Streams older than layout 1.03 do not carry this field, so extra keeps its default of 7.
    if (stream.GetVersion() >= StreamVersion(1, 3)) extra = stream.ReadInt();
    const std::int32_t count = stream.ReadCount(0);
    // The count is read even when no array follows. With a count of 5 and no presence mark,
    // weights stays empty.
    hasWeights = stream.ReadPresence();
    if (hasWeights) stream.ReadArray(weights, count);
    const std::int32_t slots = stream.ReadLinkArray(link);
    // The slots start out null so that Link can fill each one in place, in the order the ids were
    // read.
    children.assign(static_cast<std::size_t>(slots), nullptr);
    // Read last, matching the last WriteLink in Save, and resolved in Link.
    stream.ReadLink(link);  // watch
}

void TestNode::Link(SceneStream& stream, ObjectLink& link)
{
    Object::Link(stream, link);
    for (RefPointer<TestNode>& child : children) child = ResolveLink<TestNode>(stream, link);
    // Resolved as a raw link, so the node takes no reference to watch.
    watch = ResolveRawLink<Object>(stream, link);
}

bool TestNode::Register(SceneStream& stream) const
{
    // When the base refuses, neither the children nor watch are walked, and false is returned.
    if (!Object::Register(stream)) return false;
    for (const RefPointer<TestNode>& child : children) {
        // Empty slots are skipped. The children's own results are ignored.
        if (child) child->Register(stream);
    }
    if (watch) watch->Register(stream);
    return true;
}

void TestNode::Save(SceneStream& stream) const
{
    Object::Save(stream);
    stream.WriteFloat(value);
    stream.WriteValue(position);
    stream.WriteValue(uv);
    stream.WriteValue(color);
    stream.WriteBool(flag);
    stream.WriteInt(number);
    // Always written, because Save writes the current layout. Only Load checks the version.
    stream.WriteInt(extra);
    stream.WriteInt(static_cast<std::int32_t>(weights.size()));
    stream.WritePresence(hasWeights);
    if (hasWeights) stream.WriteArray(weights.data(), weights.size());
    // The slot count includes empty slots, which WriteLink writes as null links.
    stream.WriteInt(static_cast<std::int32_t>(children.size()));
    for (const RefPointer<TestNode>& child : children) stream.WriteLink(child.get());
    stream.WriteLink(watch);
}

int TestNode::GetStreamSize() const
{
    // The fixed part is the float, Vector3, Vector2, ColorRGB, bool, number, extra, weight count
    // and presence mark (53 bytes). With two weights and three children, the total beyond Object
    // is 53 + 8 + 4 + 12 + 4 = 81.
    return Object::GetStreamSize() + 4 + 12 + 8 + 12 + 1 + 4 + 4 + 4 + 4 +
           (hasWeights ? 4 * static_cast<int>(weights.size()) : 0) + 4 + 4 * static_cast<int>(children.size()) + 4;
}

int TestNode::GetMemorySize() const
{
    // Counts the vectors' capacity rather than their size, so reserved but unused storage is
    // included.
    return Object::GetMemorySize() + static_cast<int>(sizeof(TestNode) - sizeof(Object)) +
           static_cast<int>(weights.capacity() * sizeof(float) + children.capacity() * sizeof(RefPointer<TestNode>));
}

std::unique_ptr<PrintTree> TestNode::BuildPrintTree() const
{
    int shown = 0;
    for (const RefPointer<TestNode>& child : children) shown += child ? 1 : 0;
    // There are ten text lines. Child 0 is the base tree, followed by one child per non-empty
    // slot, so children {a, null, b} give three child trees.
    auto tree = std::make_unique<PrintTree>(10, 0, 1 + shown, 0);
    tree->SetString(0, FormatHeader(TestNode::TYPE, GetName()));
    tree->SetString(1, FormatEntry("value =", value));
    tree->SetString(2, FormatEntry("position =", position));
    tree->SetString(3, FormatEntry("uv =", uv));
    tree->SetString(4, FormatEntry("color =", color));
    tree->SetString(5, FormatEntry("flag =", flag));
    tree->SetString(6, FormatEntry("number =", number));
    tree->SetString(7, FormatEntry("extra =", extra));
    std::string list = hasWeights ? "weights =" : "weights = none";
    if (hasWeights) {
        for (float w : weights) list += " " + FloatText(w);
    }
    tree->SetString(8, list);
    tree->SetString(9, FormatEntry("watch =", watch ? watch->GetTypeInfo().GetName() : "none"));
    tree->SetChild(0, Object::BuildPrintTree());
    int index = 1;
    for (const RefPointer<TestNode>& child : children) {
        // The index advances only on non-empty slots, which keeps it within the 1 + shown children
        // allocated above.
        if (child) tree->SetChild(index++, child->BuildPrintTree());
    }
    return tree;
}

Object* TestNode::FindByName(const char* name)
{
    // Checks its own name first, then searches the children depth first. watch is not searched.
    if (Object* found = Object::FindByName(name)) return found;
    for (const RefPointer<TestNode>& child : children) {
        if (child) {
            if (Object* found = child->FindByName(name)) return found;
        }
    }
    return nullptr;
}

void TestNode::ForEachCountedLink(const std::function<void(Object*)>& fn) const
{
    Object::ForEachCountedLink(fn);
    for (const RefPointer<TestNode>& child : children) {
        if (child) fn(child.get());
    }
}

void TestNode::ReleaseLinks()
{
    Object::ReleaseLinks();
    // Clearing drops the references held on the children. watch only forgets its pointer.
    children.clear();
    watch = nullptr;
}

void TestBlob::Load(SceneStream& stream, ObjectLink& link)
{
    Object::Load(stream, link);
    kind = stream.ReadByte();
    // The count comes straight before each array, in the same order Save writes indices and then
    // bytes.
    stream.ReadArray(indices, stream.ReadCount(2));
    stream.ReadArray(bytes, stream.ReadCount(1));
}

void TestBlob::Save(SceneStream& stream) const
{
    Object::Save(stream);
    stream.WriteByte(kind);
    stream.WriteInt(static_cast<std::int32_t>(indices.size()));
    // Written one 16-bit value at a time, which is why GetStreamSize counts two bytes per index.
    for (std::uint16_t index : indices) stream.WriteUShort(index);
    stream.WriteInt(static_cast<std::int32_t>(bytes.size()));
    stream.WriteArray(bytes.data(), bytes.size());
}

int TestBlob::GetStreamSize() const
{
    // Example: three indices and five bytes give 1 + 4 + 6 + 4 + 5 = 20 bytes beyond Object.
    return Object::GetStreamSize() + 1 + 4 + 2 * static_cast<int>(indices.size()) + 4 + static_cast<int>(bytes.size());
}

int TestBlob::GetMemorySize() const
{
    return Object::GetMemorySize() + static_cast<int>(sizeof(TestBlob) - sizeof(Object) + indices.capacity() * 2 +
                                                      bytes.capacity());
}

std::unique_ptr<PrintTree> TestBlob::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(4, 0, 1, 0);
    tree->SetString(0, FormatHeader(TestBlob::TYPE, GetName()));
    tree->SetString(1, FormatEntry("kind =", static_cast<unsigned char>(kind)));
    std::string list = "indices =";
    for (std::uint16_t index : indices) list += " " + std::to_string(index);
    tree->SetString(2, list);
    // The raw bytes appear only as a count, not as their contents.
    tree->SetString(3, FormatEntry("byte count =", static_cast<int>(bytes.size())));
    tree->SetChild(0, Object::BuildPrintTree());
    return tree;
}

} // namespace Tnx::test
