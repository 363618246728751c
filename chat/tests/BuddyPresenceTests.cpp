// The presence rules of one buddy, device by device: the state shown, what
// each change tells the user, and the words that tell it.

#include "chat/BuddyPresence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvanth::chat::test {
namespace {

using Outcome = BuddyPresence::Outcome;
// Local names for the three status values, so each table row reads by meaning rather than by
// number.
constexpr int Online = BuddyPresence::Online;
constexpr int Away = BuddyPresence::Away;
constexpr int Offline = BuddyPresence::Offline;

// One thing a buddy's devices do ("" is the bare address).
struct Step {
    // Comes maps to Available, which returns nothing to check; Says, Leaves and Bounces each
    // return a Change, kept as the last outcome; NewStream maps to ForgetDevices.
    enum Kind { Comes, Says, Leaves, Bounces, NewStream } kind;
    std::string device;
    // Only Says reads status; the other helpers leave it at 0.
    int status = 0;
};

Step Comes(const std::string& device)
{
    return {Step::Comes, device};
}
Step Says(const std::string& device, int status)
{
    return {Step::Says, device, status};
}
Step Leaves(const std::string& device)
{
    return {Step::Leaves, device};
}
Step Bounces(const std::string& device)
{
    return {Step::Bounces, device};
}
Step NewStream()
{
    return {Step::NewStream, ""};
}

// An available presence from the device, saying `status`.
std::vector<Step> Present(const std::string& device, int status = Online)
{
    // Available registers the device and Says then sets what it reports; only the second call
    // yields an outcome.
    return {Comes(device), Says(device, status)};
}

// Joins step lists in the order given, so rows can share prefixes such as laptopAndPhone.
std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// Gives each outcome a readable name for the failure message; "?" covers a value outside the four
// cases.
const char* Name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Told: return "told";
    case Outcome::StillThere: return "still there";
    case Outcome::WentOffline: return "went offline";
    case Outcome::AlreadyOffline: return "already offline";
    }
    return "?";
}

TEST(BuddyPresence, TheBuddyShowsTheBestOfItsDevicesAndGoesOfflineWithTheLast)
{
    const std::vector<Step> laptopAndPhone = Joined({Present("laptop"), Present("phone")});
    // Laptop away with phone online lets the leave and bounce rows show that the buddy falls to
    // Away only when the online device departs, and stays Online when the away one does.
    const std::vector<Step> laptopAwayPhoneOnline = Joined({Present("laptop", Away), Present("phone")});
    const struct {
        const char* name;
        // Set with SetStatus before any step, so a row can start online with no device known, as
        // the bounce row for such a buddy does.
        int shownBefore;
        // A Says without a Comes still counts ("a presence that made no device available" shows
        // Away), while a leave from a device never seen changes nothing and gives StillThere.
        std::vector<Step> steps;
        // What the last step does.
        Outcome outcome;
        int shown;
        // The status before the last step as its Change reports it: true when the last of two
        // devices leaves, false when a leave reaches a buddy already offline.
        bool wasOnline;
    } cases[] = {
        {"a device comes online", Offline, Present("laptop"), Outcome::Told, Online, false},
        {"a device comes away", Offline, Present("laptop", Away), Outcome::Told, Away, false},
        {"a second device away while one is online", Offline, Joined({Present("laptop"), Present("phone", Away)}),
         Outcome::Told, Online, true},
        {"a device says online again", Offline, Joined({Present("laptop"), {Says("laptop", Online)}}), Outcome::Told,
         Online, true},
        {"a presence that made no device available", Offline, {Says("phone", Away)}, Outcome::Told, Away, false},
        {"the online device leaves the away one", Offline, Joined({laptopAwayPhoneOnline, {Leaves("phone")}}),
         Outcome::Told, Away, true},
        {"the away device leaves the online one", Offline, Joined({laptopAwayPhoneOnline, {Leaves("laptop")}}),
         Outcome::StillThere, Online, true},
        {"one of two online devices leaves", Offline, Joined({laptopAndPhone, {Leaves("laptop")}}), Outcome::StillThere,
         Online, true},
        {"a device that never came leaves", Offline, Joined({Present("laptop"), {Leaves("tablet")}}),
         Outcome::StillThere, Online, true},
        {"the last device leaves", Offline, Joined({laptopAndPhone, {Leaves("laptop"), Leaves("phone")}}),
         Outcome::WentOffline, Offline, true},
        {"the bare address leaves", Offline, Joined({laptopAndPhone, {Leaves("")}}), Outcome::WentOffline, Offline,
         true},
        // A bounce from a full address: only that device is gone.
        {"a bounce from one of two devices", Offline, Joined({laptopAndPhone, {Bounces("laptop")}}),
         Outcome::StillThere, Online, true},
        {"a bounce from the online device leaves the away one", Offline,
         Joined({laptopAwayPhoneOnline, {Bounces("phone")}}), Outcome::Told, Away, true},
        {"a bounce from the last device", Offline, Joined({laptopAndPhone, {Bounces("laptop"), Bounces("phone")}}),
         Outcome::WentOffline, Offline, true},
        {"a bounce from the bare address", Offline, Joined({laptopAndPhone, {Bounces("")}}), Outcome::WentOffline,
         Offline, true},
        {"a bounce for a buddy shown online with no device known",
         Online,
         {Bounces("phone")},
         Outcome::WentOffline,
         Offline,
         true},
        // The server tells of every offline contact at log-in.
        {"a device of a buddy offline already leaves",
         Offline,
         {Leaves("phone")},
         Outcome::AlreadyOffline,
         Offline,
         false},
        {"a bounce for a buddy offline already", Offline, {Bounces("")}, Outcome::AlreadyOffline, Offline, false},
        {"offline, then told again", Offline, Joined({laptopAndPhone, {Leaves(""), Leaves("phone")}}),
         Outcome::AlreadyOffline, Offline, false},
        // What the devices said before counts no more.
        {"back on one device after going offline", Offline,
         Joined({laptopAndPhone, {Leaves("")}, Present("laptop"), {Leaves("laptop")}}), Outcome::WentOffline, Offline,
         true},
        {"a new stream", Offline, Joined({laptopAndPhone, {NewStream()}, Present("laptop"), {Leaves("laptop")}}),
         Outcome::WentOffline, Offline, true},
    };
    for (const auto& c : cases) {
        // A fresh BuddyPresence per row, so no device carries over between rows.
        BuddyPresence presence;
        presence.SetStatus(c.shownBefore);
        // Only a placeholder: each row ends with Says, Leaves or Bounces, which overwrite it.
        BuddyPresence::Change last{Outcome::Told, 0, false};
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Comes: presence.Available(step.device); break;
            case Step::Says: last = presence.Says(step.device, step.status); break;
            case Step::Leaves: last = presence.Leaves(step.device); break;
            case Step::Bounces: last = presence.Bounced(step.device); break;
            // In "a new stream", after ForgetDevices the laptop comes and leaves, and WentOffline
            // follows although the phone never left.
            case Step::NewStream: presence.ForgetDevices(); break;
            }
        }
        EXPECT_STREQ(Name(last.outcome), Name(c.outcome)) << c.name;
        EXPECT_EQ(last.status, c.shown) << c.name;
        // Checked in the Change and through GetStatus alike, so both must agree after the last
        // step.
        EXPECT_EQ(presence.GetStatus(), c.shown) << c.name;
        EXPECT_EQ(last.wasOnline, c.wasOnline) << c.name;
    }
}

} // namespace
} // namespace korvanth::chat::test
