// The step and frame schedulers that the system cycler publishes for objects that register
// cyclables on them.
#pragma once

#include "Engine/Scheduler.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The scheduler cycled once per logic step (null while none is published).
JQZ_Core_Dec_2005::Scheduler* Get_Step_Scheduler();
/// The scheduler cycled once per frame (null while none is published).
JQZ_Core_Dec_2005::Scheduler* Get_Frame_Scheduler();
/// Publishes both (null withdraws them); the system cycler does this.
void Publish_Schedulers(JQZ_Core_Dec_2005::Scheduler* step, JQZ_Core_Dec_2005::Scheduler* frame);

} // namespace JQZ_Ombrelite_Jul_2007
