// Collision_Manager: the level's physics world and its dynamic collision objects.
#pragma once

/// What the gameplay step runs of the collision manager, in this order.
class Collision_Manager {
public:
    virtual ~Collision_Manager() = default;
    /// One physics step.
    virtual void Step(float) {}
    /// The overlap pass after the step.
    virtual void Report_Overlaps() {}
};
