// The interface toolkit in one include: placement (UIRect.h), widgets (UIWidgets.h), and
// the service that lays them out, draws them in order and routes presses (UIService.h).
#pragma once

#include "platform/UIRect.h"
#include "platform/UIService.h"
#include "platform/UIWidgets.h"
