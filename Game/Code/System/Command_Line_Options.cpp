// The game's own command-line option values.
#include "System/Command_Line_Options.h"

bool g_option_no_rumble = false;

bool Get_No_Rumble_Option()
{
    return g_option_no_rumble;
}
