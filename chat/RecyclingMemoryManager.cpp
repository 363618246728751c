/*
 * Serves allocations with a size-class header placed in front of each block. Freed blocks go onto
 * per-class singly linked lists, whose links live in the freed blocks themselves, and allocate
 * pops from them before calling malloc. Sizes above LargestKept get exact-size blocks marked
 * NotKept, which are freed at once. The destructor frees everything still on the lists.
 */
#include "chat/RecyclingMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <bit>
#include <cstdlib>

namespace korvanth::chat {

namespace {

// In front of every block: its size class, or NotKept. The size keeps the
// block itself aligned as malloc's blocks are.
constexpr std::size_t HeaderSize = alignof(std::max_align_t);
// NotKept is one past the last valid class index, so it can never name a list.
constexpr std::size_t NotKept = RecyclingMemoryManager::Classes;

// Checks that LargestKept falls in the last class: bit_width(262143) is 18, and 18 - 11 + 64 = 71
// = Classes - 1.
static_assert(std::bit_width(RecyclingMemoryManager::LargestKept - 1) - 11 + RecyclingMemoryManager::SmallClasses ==
              RecyclingMemoryManager::Classes - 1);

std::size_t ClassOf(std::size_t size)
{
    if (size <= RecyclingMemoryManager::SmallLimit)
        return size == 0 ? 0 : (size - 1) / RecyclingMemoryManager::SmallStep;
    if (size > RecyclingMemoryManager::LargestKept)
        return NotKept;
    // (1 KB, 2 KB] is the first class above the small ones.
    return RecyclingMemoryManager::SmallClasses + static_cast<std::size_t>(std::bit_width(size - 1)) - 11;
}

std::size_t CapacityOf(std::size_t sizeClass)
{
    if (sizeClass < RecyclingMemoryManager::SmallClasses)
        return (sizeClass + 1) * RecyclingMemoryManager::SmallStep;
    // The capacity is the largest size in the class, so any request mapped to it fits: class 63
    // holds 1024 bytes, class 64 holds 2048.
    return std::size_t{1} << (sizeClass - RecyclingMemoryManager::SmallClasses + 11);
}

std::size_t& HeaderOf(void* block)
{
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - HeaderSize);
}

void*& NextOf(void* block)
{
    // A kept block's first bytes hold the link to the next kept block. Every capacity is at least
    // 16 bytes, which leaves room for it.
    return *static_cast<void**>(block);
}

} // namespace

RecyclingMemoryManager::~RecyclingMemoryManager()
{
    for (void*& list : m_kept) {
        while (list != nullptr) {
            void* const block = list;
            list = NextOf(block);
            // The pointer handed out sits HeaderSize bytes past the malloc result, so that offset
            // is undone before free.
            std::free(static_cast<char*>(block) - HeaderSize);
        }
    }
}

xercesc::MemoryManager* RecyclingMemoryManager::getExceptionMemoryManager()
{
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* RecyclingMemoryManager::allocate(XMLSize_t size)
{
    const std::size_t sizeClass = ClassOf(size);
    // A reused block still carries its class header, so deallocate returns it to the same list.
    if (sizeClass != NotKept && m_kept[sizeClass] != nullptr) {
        void* const block = m_kept[sizeClass];
        m_kept[sizeClass] = NextOf(block);
        return block;
    }
    const std::size_t capacity = sizeClass == NotKept ? size : CapacityOf(sizeClass);
    // Guards HeaderSize + capacity against wrapping around.
    if (capacity > SIZE_MAX - HeaderSize)
        throw xercesc::OutOfMemoryException();
    char* const raw = static_cast<char*>(std::malloc(HeaderSize + capacity));
    if (raw == nullptr)
        throw xercesc::OutOfMemoryException();
    void* const block = raw + HeaderSize;
    HeaderOf(block) = sizeClass;
    return block;
}

void RecyclingMemoryManager::deallocate(void* block)
{
    if (block == nullptr)
        return;
    const std::size_t sizeClass = HeaderOf(block);
    if (sizeClass == NotKept) {
        std::free(static_cast<char*>(block) - HeaderSize);
        return;
    }
    // Blocks are pushed at the front, so the block freed last is handed out first.
    NextOf(block) = m_kept[sizeClass];
    m_kept[sizeClass] = block;
}

std::size_t RecyclingMemoryManager::GetKeptCount() const
{
    std::size_t count = 0;
    for (void* block : m_kept) {
        for (; block != nullptr; block = NextOf(block))
            ++count;
    }
    return count;
}

} // namespace korvanth::chat
