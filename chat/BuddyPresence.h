#pragma once
// The presence rules of one buddy: what each of its devices said last, the
// state the buddy shows, what a change tells the user, and the words of the
// lines that tell it.
//
// A device is a resource of the buddy's address ("" for the bare address).
// Each device keeps the state its last presence gave it, and the buddy shows
// the best of them (online over away). A buddy is online while any of its
// devices is: a device that leaves, or to which a message bounced, takes the
// buddy offline only when no other device remains; the bare address leaving
// or bouncing takes it offline at once. A buddy who is offline already stays
// so without a word or a sound when told again: the server tells of every
// offline contact at log-in, and what is sent to an offline buddy may
// bounce.

#include <string>
#include <string_view>
#include <vector>

namespace korvanth::chat {

class BuddyPresence {
public:
    // The states a buddy shows; a device is online or away.
    static constexpr int Online = 1;
    static constexpr int Away = 2;
    static constexpr int Offline = 3;

    // What a presence means for the user.
    enum class Outcome {
        // The shown state is told (its line and its sound), even when it
        // is the state shown before.
        Told,
        // A device went while others remain and show what they showed:
        // nothing is told.
        StillThere,
        // The last device went: the buddy is shown offline and told so
        // (its line, its sound, the conversation told).
        WentOffline,
        // The buddy was shown offline already: nothing is told.
        AlreadyOffline,
    };
    struct Change {
        Outcome outcome;
        int status; // the state shown now
        bool wasOnline; // shown online or away before
    };

    // The state shown: 1 online, 2 away, 3 offline.
    int GetStatus() const { return m_status; }
    // The state shown, as the roster decides it (a removal, a log-out); the
    // devices stay until a presence or a new stream says otherwise.
    void SetStatus(int status) { m_status = status; }
    bool IsOnline() const { return m_status == Online || m_status == Away; }

    // The device is available: it is known from now on, online until it
    // says otherwise; a known device keeps what it said.
    void Available(std::string_view device);
    // The device says it is online or away. The buddy shows the best state
    // of its devices; a device not known (a presence that made none
    // available) gives its state as it is.
    Change Says(std::string_view device, int status);
    // The device leaves; the bare address ("") leaves with every device.
    Change Leaves(std::string_view device);
    // A message to the device was bounced: the device is gone, as when it
    // leaves.
    Change Bounced(std::string_view device);
    // A new stream: what the devices said counts no more.
    void ForgetDevices() { m_devices.clear(); }

    // The world console's line telling that a buddy shows `status`.
    static std::string StatusLine(std::string_view nickname, int status);
    // The sound telling that a buddy shows `status`.
    static const char* StatusSound(int status);
    // The line a conversation kept open gets when its buddy went offline.
    static std::string OfflineConversationLine(std::string_view nickname);

private:
    // The best state of the devices, online over away; 3 without any.
    int DevicesStatus() const;
    Change GoOffline();

    struct Device {
        std::string name;
        int status;
    };
    int m_status = Offline;
    std::vector<Device> m_devices;
};

} // namespace korvanth::chat
