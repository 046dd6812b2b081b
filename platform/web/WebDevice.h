// The device of the browser build: outside links open in a new tab of the browser (they have
// passed the same scheme check as on the desktop), and a phone's browser vibrates.
#pragma once

#include "platform/Device.h"

namespace platform::web {

class WebDeviceBackend final : public DeviceBackend {
 public:
  bool OpenURL(const std::string& url) override;
  void Vibrate(int milliseconds) override;
};

}  // namespace platform::web
