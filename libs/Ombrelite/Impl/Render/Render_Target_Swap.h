// Exchanging the pointers of two collector holders without losing the collector's bookkeeping.
#pragma once

#include "Render/D3D9_Resource_Collector.h"

#include <utility>

namespace JQZ_Ombrelite_Jul_2007 {

/// Exchanges the objects of two holders. Each move is a collector release and add-reference, with
/// one extra reference to mine's object kept meanwhile, so both entries end with the right holders.
template <class T>
void Swap_Held(T** mine, T** theirs, void (D3D9ResourceCollector::*add_ref)(T**),
               void (D3D9ResourceCollector::*release)(T**))
{
    D3D9ResourceCollector* collector = g_D3D9ResourceCollector;
    if (!collector) {
        std::swap(*mine, *theirs);
        return;
    }
    T* extra = *mine;
    (collector->*add_ref)(&extra);
    T* incoming = *theirs;
    (collector->*release)(mine);
    *mine = incoming;
    (collector->*add_ref)(mine);
    (collector->*release)(theirs);
    *theirs = extra;
    (collector->*add_ref)(theirs);
    (collector->*release)(&extra);
}

} // namespace JQZ_Ombrelite_Jul_2007
