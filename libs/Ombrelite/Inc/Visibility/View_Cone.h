// Volume checkers, and the view cone: the two half angles of a view for the game's partition.
#pragma once

#include "Visibility/AA_Box.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct View_Setup;

/// Asks which boxes a volume touches.
class Volume_Checker {
public:
    /// Non-zero when box is touched.
    virtual int Test(const AA_Box& box) const = 0;
    /// A box that contains the volume.
    virtual void Bounds(AA_Box& out) const = 0;
    virtual ~Volume_Checker() = default;
};

/// A view's two half angles (radians). It answers neither checker question: partitions that
/// understand cones read the angles directly.
class View_Cone final : public Volume_Checker {
public:
    /// From the view's field of view and aspect.
    explicit View_Cone(const View_Setup& view);
    /// From a field of view (radians) and an aspect.
    View_Cone(float field_of_view, float aspect);

    /// Not supported: reports the assertion and returns -1.
    int Test(const AA_Box& box) const override;
    /// Not supported: reports the assertion and gives the empty box.
    void Bounds(AA_Box& out) const override;

    /// The first half angle (along x).
    float Get_First_Half_Angle() const { return m_first_half_angle; }
    /// The second half angle (along y).
    float Get_Second_Half_Angle() const { return m_second_half_angle; }

private:
    float m_first_half_angle;
    float m_second_half_angle;
};

} // namespace JQZ_Ombrelite_Jul_2007
