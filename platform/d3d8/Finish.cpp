// Waiting for the device to finish drawing.

#include "platform/d3d8/DeviceImpl.h"

namespace d3d8 {

void Finish(IDirect3DDevice8* device)
{
    if (detail::Device* d = detail::AsDevice(device))
        detail::CoreOf(*d).backend->Finish();
}

} // namespace d3d8
