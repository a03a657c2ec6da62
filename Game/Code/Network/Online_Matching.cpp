// Online_Matching: the global instance pointer.
#include "Network/Online_Matching.h"

namespace {
Online_Matching* g_online_matching = nullptr;
} // namespace

Online_Matching::Online_Matching()
{
    g_online_matching = this;
}

Online_Matching::~Online_Matching()
{
    // A newer instance may have replaced the pointer; destroying the older one must then leave the
    // newer one registered.
    if (g_online_matching == this)
        g_online_matching = nullptr;
}

Online_Matching* Get_Online_Matching()
{
    return g_online_matching;
}
