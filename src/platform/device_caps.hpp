#pragma once
// A device context as GetDeviceCaps asks it.
namespace platform {

// GetDeviceCaps indexes the engine reads.
enum class DeviceCap : int {
    horzres = 8,
    vertres = 10,
    logpixelsx = 88,
    logpixelsy = 90,
    physicalwidth = 110,
    physicalheight = 111,
    physicaloffsetx = 112,
    physicaloffsety = 113,
};

class DeviceContext {
  public:
    virtual ~DeviceContext() = default;
    virtual int device_caps(DeviceCap cap) const = 0;
};

}  // namespace platform
