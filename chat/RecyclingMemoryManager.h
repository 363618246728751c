#pragma once
// The stream parser's memory for the XML library. Every stanza is parsed by
// itself, and each parse allocates and frees the same blocks (the reader and
// its buffers, the transcoder, an element declaration per element name):
// blocks given back are kept by size class and handed out again instead of
// going back to the heap. Blocks above LargestKept are not kept. Whatever is
// kept is freed with the manager, which must outlive every parser using it.

#include <xercesc/framework/MemoryManager.hpp>

#include <array>
#include <cstddef>

namespace korvanth::chat {

class RecyclingMemoryManager : public xercesc::MemoryManager {
public:
    static constexpr std::size_t LargestKept = 256 * 1024;

    RecyclingMemoryManager() = default;
    ~RecyclingMemoryManager() override;
    RecyclingMemoryManager(const RecyclingMemoryManager&) = delete;
    RecyclingMemoryManager& operator=(const RecyclingMemoryManager&) = delete;

    xercesc::MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    void deallocate(void* block) override;

    // Blocks kept for reuse right now (for tests).
    std::size_t GetKeptCount() const;

    // Size classes: multiples of 16 bytes up to 1 KB, then powers of two up
    // to LargestKept.
    static constexpr std::size_t SmallStep = 16;
    static constexpr std::size_t SmallLimit = 1024;
    static constexpr std::size_t SmallClasses = SmallLimit / SmallStep;
    static constexpr std::size_t Classes = SmallClasses + 8; // 2 KB ... 256 KB

private:
    std::array<void*, Classes> m_kept{}; // each a list linked through the blocks' first bytes
};

} // namespace korvanth::chat
