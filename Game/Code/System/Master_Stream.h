// Get_Master_Stream: the game's main data stream, for code that reads blocks of "stream.dat".
#pragma once

#include "Containers/Ref_Counted.h"
#include "Streaming/Stream.h"

/// A new reference to stream 0 of the master stream container; empty when there is no container.
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> Get_Master_Stream();
