// blast.cpp -- the blast's timing and its growing sphere
#include "units/blast.h"

#include <GL/freeglut.h>

namespace blast {
namespace {
constexpr float kGrowth = 80.0f;  // ms per unit of radius
constexpr float kStartRadius = 0.5f;
constexpr int kSphereDetail = 10;
}  // namespace

void step(int& state, int& blastTime, int dt)
{
    if (state == kBurst) {
        blastTime = 0;
    } else if (state == kBlast) {
        blastTime += dt;
        if (blastTime > kShown)
            state = kFinished;
    }
}

void drawSphere(int blastTime)
{
    glutSolidSphere(static_cast<float>(blastTime) / kGrowth + kStartRadius, kSphereDetail,
                    kSphereDetail);
}

}  // namespace blast
