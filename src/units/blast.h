// blast.h -- what a burst grenade and a burst rocket share: the blast's states and its sphere
#pragma once

namespace blast {

// The states of a grenade or rocket.
constexpr int kFlying = 0;
constexpr int kBurst = 1;     // arrived or struck: the hit-and-blast pass applies the blast
constexpr int kBlast = 2;     // applied: the sphere grows
constexpr int kFinished = 3;  // removed at once
constexpr int kShown = 100;   // ms the sphere is shown

// One step of a projectile past its flight (states kBurst .. kFinished).
void step(int& state, int& blastTime, int dt);
// The sphere of a blast shown for blastTime ms, at the current origin: radius 0.5 growing by one
// unit every 80 ms.
void drawSphere(int blastTime);

}  // namespace blast
