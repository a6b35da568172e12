#pragma once
// The abstract model the controller drives. Every model keeps its id (its
// index in the controller's model list) as an int.

#include <cstdint>

namespace Flowcore {

class CBaseSim {
public:
    virtual ~CBaseSim() = default;
    virtual int GetId() const = 0;
    virtual void SetId(int id) = 0;
    // Time to advance to in the next Advance.
    virtual void SetTargetTime(double t) = 0;
    // Advance toward the target time; throws an int error code on failure
    // (kErrBelowMinimumDt, kErrNotFinite in kinds.h).
    virtual void Advance() = 0;
    virtual double GetCurrentTime() const = 0;
    // The model's stable time step in seconds (held as a float, widened).
    virtual double GetStableDt() const = 0;
    // End-of-step work once the controller has fixed the new time.
    virtual void FinishStep() = 0;
    // The controller's time at the end of a step, told to every model just
    // before FinishStep: the exchange the connections applied after the
    // previous step was in force over the interval that ends here.
    virtual void SetStepEndTime(double t) { (void)t; }
    virtual uint8_t GetKind() const = 0;
    // The controller hands the common step to the first plane (kind 22)
    // only, and only when the plane's own stable step is larger; other
    // models are never told the common step.
    virtual void SetDt(float dt) { (void)dt; }
};

}  // namespace Flowcore
