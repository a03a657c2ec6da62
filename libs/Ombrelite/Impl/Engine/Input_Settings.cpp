// The process-wide input settings.
#include "Engine/Input_Settings.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Keeps one shared copy of the input settings, read and replaced whole; a null destination is
// ignored.
Input_Settings g_input_settings;

} // namespace

void Get_Input_Settings(Input_Settings* out)
{
    if (out)
        *out = g_input_settings;
}

void Set_Input_Settings(const Input_Settings& settings)
{
    g_input_settings = settings;
}

} // namespace JQZ_Ombrelite_Jul_2007
