// Get_Master_Stream: stream 0 of the container, when the container exists.
#include "System/Master_Stream.h"

#include "System/Master_Stream_Container.h"

JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> Get_Master_Stream()
{
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream;
    if (const Master_Stream_Container* container = Master_Stream_Container::Instance())
        container->Get_Stream(stream, 0);
    return stream;
}
