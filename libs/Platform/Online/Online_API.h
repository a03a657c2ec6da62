// What the game includes to reach the online platform.
#pragma once

#include "Online/Online_Callbacks.h"
#include "Online/Online_Interfaces.h"
#include "Online/Online_Types.h"
