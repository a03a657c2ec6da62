// Online services: the game's online matching.
#include "Network/Online_Services.h"

void Create_Online_Matching_Steam(JQZ_ORVO::Owner_Ptr<Online_Matching_Steam>& out)
{
    out.Reset(new Online_Matching_Steam);
}
