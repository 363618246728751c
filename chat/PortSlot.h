#pragma once
// One slot of a port registry: the installed object, or a default built on
// first use.

namespace korvanth::chat {

template <typename Port, typename Default>
struct PortSlot {
    Port* installed = nullptr;
    Port& Get() { return installed != nullptr ? *installed : Fallback(); }
    static Port& Fallback()
    {
        static Default fallback;
        return fallback;
    }
};

} // namespace korvanth::chat
