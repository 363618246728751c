#pragma once
// Random object graphs for the scene-stream round-trip property test and the
// loader's fuzz seeds.
//
// Every concrete class in the FactoryRegistry needs a generator here (a test
// fails otherwise): add one line to the table in RoundTripGenerators.cpp and
// a Make function that sets every streamed field, drawing links from the
// graph's pool with Pick<T>.

#include "engine/core/Object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tnx::test {

// Random values through the engine-wide generator.
class Rng {
public:
    explicit Rng(unsigned int seed);
    // 0 .. n-1 (n > 0).
    int Below(int n);
    bool Chance(int percent) { return Below(100) < percent; }
    std::uint32_t Bits32();
    // Edge values (0, -0, 1, -1.5, a denormal, +-FLT_MAX, +-infinity, NaN
    // with payload) or random bits.
    float AnyFloat();
    // 0, +-1, large values, small values, or random bits.
    std::int32_t AnyInt();
    // Null or 1-16 non-NUL bytes, including bytes above 0x7F.
    std::optional<std::string> AnyName();
};

// The objects made so far; a generator draws its links from them. Drawing
// only earlier objects keeps the counted links free of cycles.
struct Graph {
    std::vector<RefPointer<Object>> pool;

    // A random earlier object of kind T, or null (nullPercent of the time or
    // when there is none).
    template <class T>
    T* Pick(Rng& rng, int nullPercent = 20)
    {
        if (rng.Chance(nullPercent)) return nullptr;
        std::vector<T*> candidates;
        for (const RefPointer<Object>& object : pool) {
            if (T* t = object->CastTo<T>()) candidates.push_back(t);
        }
        return candidates.empty() ? nullptr : candidates[static_cast<std::size_t>(rng.Below(static_cast<int>(candidates.size())))];
    }
};

using Generator = Object* (*)(Rng& rng, Graph& graph);

// Stream type name -> generator.
const std::map<std::string, Generator>& RoundTripGenerators();

// Object's own fields: a random name, and controllers attached by the caller.
void RandomizeObject(Object& object, Rng& rng);

} // namespace Tnx::test
