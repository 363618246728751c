// The roster at the sizes large accounts reach: a roster result of 1,000,
// 5,000 and 20,000 items handled in one chunk and every item then looked up
// by a sender address; the cost of one lookup; a presence from every buddy.
// Each runs next to its reference in the same run: for the stream work one
// bare SAX pass over the same bytes, for the lookups the same number of
// lookups in a plain hash map of the folded addresses.
//
//   bash scripts/bench roster

#include "ChatBench.h"
#include "SideBySide.h"
#include "chat/JidMatch.h"
#include "chat/tests/support/GeneratedStream.h"
#include "platform/paths/TextRules.h"

#include <unordered_map>

namespace {

using namespace korvanth;

std::string RosterResult(int items)
{
    std::string text = "<iq type='result' id='roster_0' to='alice@localhost/korvanth'><query xmlns='jabber:iq:roster'>";
    for (int i = 0; i < items; ++i)
        text += "<item jid='" + chat::test::GeneratedBuddyJid(i) + "' name='Buddy " + std::to_string(i) +
                "' subscription='both'><group>Friends</group></item>";
    return text + "</query></iq>";
}

// Senders as they arrive: any case, with a resource.
std::vector<std::string> Senders(int items)
{
    std::vector<std::string> senders;
    for (int i = 0; i < items; ++i)
        senders.push_back((i % 2 ? "Buddy" : "buddy") + std::to_string(i) + "@localhost/korvanth");
    return senders;
}

// A map from folded address to entry, looked up with the sender's resource
// cut off: the least a lookup can cost.
class PlainIndex {
public:
    void Add(const std::string& jid) { m_map.emplace(platform::paths::ToLowerCase(jid), m_map.size()); }
    std::size_t Find(const std::string& key) const
    {
        const auto found = m_map.find(platform::paths::ToLowerCase(chat::BareJid(key)));
        return found == m_map.end() ? 0 : found->second;
    }
    void Clear() { m_map.clear(); }

private:
    std::unordered_map<std::string, std::size_t> m_map;
};

// The roster result handled, then every item looked up by a sender address.
void BM_RosterResultAndLookups(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const std::string header = std::string(chat::test::GeneratedStreamHeader());
    const std::string result = RosterResult(items);
    const std::string bareStream = header + result + "</stream:stream>";
    const std::vector<std::string> senders = Senders(items);
    bench::ChatStack chat;
    bench::BareSaxPass bare;
    PlainIndex plain;
    std::size_t found = 0;
    bench::SideBySide(
        state,
        [&] {
            chat::BuddyList::Instance().RemoveAll();
            chat.parser->Reset();
            chat.parser->Feed(header.c_str());
        },
        [&] {
            chat.parser->Feed(result.c_str());
            for (const std::string& sender : senders)
                found += chat::BuddyList::Instance().Find(sender) != nullptr;
        },
        [&] {
            plain.Clear();
            bare.Parse(bareStream);
            for (int i = 0; i < items; ++i)
                plain.Add(chat::test::GeneratedBuddyJid(i));
            for (const std::string& sender : senders)
                found += plain.Find(sender) != 0;
        });
    benchmark::DoNotOptimize(found);
    if (chat::BuddyList::Instance().GetCount() != static_cast<unsigned>(items))
        state.SkipWithError("the roster is incomplete");
}

// The sender address of buddy `index` (any case, with a resource), written
// into a buffer kept between lookups so that only the roster's own memory
// is touched.
void WriteSender(std::string& sender, int index)
{
    sender.assign(index % 2 ? "Buddy" : "buddy");
    sender += std::to_string(index);
    sender += "@localhost/korvanth";
}

// The cost of one lookup in a roster of `items` entries, next to the same
// lookups in a roster of 1,000: "ratio" is the growth. The lookups go over
// the roster in no particular order, as presences arrive.
void BM_Find(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    constexpr int baseItems = 1000;
    chat::BuddyList large;
    chat::BuddyList base;
    for (int i = 0; i < items; ++i)
        large.AddBuddy(chat::test::GeneratedBuddyJid(i), "Buddy");
    for (int i = 0; i < baseItems; ++i)
        base.AddBuddy(chat::test::GeneratedBuddyJid(i), "Buddy");
    constexpr int lookups = 4000;
    std::string sender;
    std::size_t found = 0;
    bench::SideBySide(
        state,
        [&] {
            for (int i = 0; i < lookups; ++i) {
                WriteSender(sender, i * 7919 % items);
                found += large.Find(sender) != nullptr;
            }
        },
        [&] {
            for (int i = 0; i < lookups; ++i) {
                WriteSender(sender, i * 7919 % baseItems);
                found += base.Find(sender) != nullptr;
            }
        });
    benchmark::DoNotOptimize(found);
    if (found != static_cast<std::size_t>(2 * lookups) * state.iterations())
        state.SkipWithError("a buddy was not found");
    state.counters["ns_per_find"] =
        benchmark::Counter(static_cast<double>(lookups) * 1e-9 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A presence (available, no status) from every roster buddy in one chunk.
void BM_PresenceFromEveryBuddy(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const std::string header = std::string(chat::test::GeneratedStreamHeader());
    std::string presences;
    for (int i = 0; i < items; ++i)
        presences +=
            "<presence from='" + chat::test::GeneratedBuddyJid(i) + "/korvanth'><priority>1</priority></presence>";
    const std::string bareStream = header + presences + "</stream:stream>";
    bench::ChatStack chat;
    bench::BareSaxPass bare;
    for (int i = 0; i < items; ++i)
        chat::BuddyList::Instance().AddBuddy(chat::test::GeneratedBuddyJid(i), "Buddy");
    bench::SideBySide(
        state,
        [&] {
            chat::BuddyList::Instance().SetAllStatus(3);
            chat.parser->Reset();
            chat.parser->Feed(header.c_str());
        },
        [&] { chat.parser->Feed(presences.c_str()); }, [&] { bare.Parse(bareStream); });
    for (int i = 0; i < items; ++i) {
        if (!chat::BuddyList::Instance().GetBuddy(static_cast<unsigned>(i))->IsOnline())
            state.SkipWithError("a presence was not applied");
    }
}

} // namespace

// Arguments: roster items.
static void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("items")->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime();
}

BENCHMARK(BM_RosterResultAndLookups)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresenceFromEveryBuddy)->Apply(Sizes)->Unit(benchmark::kMillisecond);
