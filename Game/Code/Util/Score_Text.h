// Score_Text: a score written out as the leaderboards and the arcade HUD show it.
#pragma once

#include "Base/Types.h"

/// The score as the leaderboards show it: a sign ("-", or "+" with plus), then the digits of the
/// lowest four groups of three.
const char* Score_Text(char (&buffer)[32], JQZ_ORVO::s64 value, bool plus);
