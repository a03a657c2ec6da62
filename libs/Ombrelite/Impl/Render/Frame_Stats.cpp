// The process's frame statistics and timings records.
#include "Render/Frame_Stats.h"

namespace JQZ_Ombrelite_Jul_2007 {

Frame_Stats& Get_Frame_Stats()
{
    static Frame_Stats s_stats;
    return s_stats;
}

Frame_Timings& Get_Frame_Timings()
{
    static Frame_Timings s_timings;
    return s_timings;
}

} // namespace JQZ_Ombrelite_Jul_2007
