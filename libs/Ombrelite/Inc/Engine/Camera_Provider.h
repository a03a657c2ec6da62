// Camera providers: the engine's camera components, found by id.
#pragma once

#include "Engine/Component_Interface.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A camera that views and partitions ask for its transform and projection values.
class Camera_Provider : public Component_Interface_Base<Camera_Provider> {
public:
    ~Camera_Provider() override = default;
    /// Advances the camera by seconds.
    virtual void Update_Time(float seconds) = 0;
    /// The camera's world matrix; its translation (last row) is the camera position.
    virtual void Get_Camera_Transform(JQZ_ORVO::Mtx44& out) const = 0;
    /// Field of view in radians.
    virtual float Get_Field_Of_View() const = 0;
    /// The projection kind: 0 perspective, any other value orthographic (views read it).
    virtual float Get_Value() const = 0;
    /// Far distance.
    virtual float Get_Far() const = 0;
    /// Near distance.
    virtual float Get_Near() const = 0;
    /// The view's extent, the orthographic size (every provider of the program answers (1, 1));
    /// the second value is an orthographic view's half height.
    virtual void Get_Extent(float& x, float& y) const = 0;
    /// The projection offset, added after projection ((0, 0) unless a provider says otherwise).
    virtual void Get_Second_Pair(float& x, float& y) const = 0;
    /// A flag.
    virtual bool Get_Flag() const = 0;
};

/// Registers provider under id.
inline void Set_Camera_Provider_Id(Camera_Provider& provider, JQZ_ORVO::u32 id)
{
    provider.Set_Id(id, &provider);
}

/// The provider registered under id, or null.
inline Camera_Provider* Find_Camera_Provider(JQZ_ORVO::u32 id)
{
    return Find_Component<Camera_Provider>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
