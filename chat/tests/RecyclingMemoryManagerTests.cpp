// The stream parser's memory: blocks given back come out again for the next
// request of their size class, whole and aligned; large blocks go back to
// the heap; what is kept is freed with the manager (the leak checker of the
// sanitizer build sees it).

#include "chat/RecyclingMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvanth::chat::test {
namespace {

using Manager = RecyclingMemoryManager;

TEST(RecyclingMemoryManager, GivesBlocksBackOutWithinTheirSizeClass)
{
    struct Case {
        std::size_t first;
        std::size_t again; // a request of the same class
        std::size_t other; // the next class up
    };
    const Case cases[] = {
        {0, 16, 17},
        {1, 9, 32},
        {17, 32, 33},
        {1010, 1024, 1025},
        {1025, 2048, 2049},
        {160 * 1024, 140 * 1024, Manager::LargestKept + 1},
        {Manager::LargestKept, Manager::LargestKept / 2 + 1, Manager::LargestKept * 2},
    };
    for (const Case& c : cases) {
        Manager memory;
        auto* block = static_cast<unsigned char*>(memory.allocate(c.first));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << c.first;
        // The whole class is usable (the sanitizer checks the bounds).
        std::memset(block, 0xA5, c.again);
        memory.deallocate(block);
        EXPECT_EQ(memory.GetKeptCount(), 1u) << c.first;

        void* other = memory.allocate(c.other);
        EXPECT_NE(other, block) << c.first;
        std::memset(other, 0x5A, c.other);
        EXPECT_EQ(memory.allocate(c.again), block) << c.first;
        EXPECT_EQ(memory.GetKeptCount(), 0u) << c.first;
        memory.deallocate(other);
        memory.deallocate(block);
        memory.deallocate(nullptr);
        EXPECT_EQ(memory.GetKeptCount(), c.other > Manager::LargestKept ? 1u : 2u) << c.first;
    }
}

TEST(RecyclingMemoryManager, KeepsEveryBlockOfAClassAndHandsThemOutLastInFirst)
{
    Manager memory;
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i) {
        blocks.push_back(memory.allocate(48));
        std::memset(blocks.back(), i, 48);
    }
    for (void* block : blocks)
        memory.deallocate(block);
    EXPECT_EQ(memory.GetKeptCount(), blocks.size());
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        EXPECT_EQ(memory.allocate(40), *it);
    EXPECT_EQ(memory.GetKeptCount(), 0u);
    for (void* block : blocks)
        memory.deallocate(block);
}

} // namespace
} // namespace korvanth::chat::test
