// models.cpp -- generator for the game's models: the soldier in four levels of detail, the muzzle
// flash and three trees, written as ASE scenes
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mkdata.h"
#include "modelAse.h"
#include "modelMesh.h"

namespace {

using namespace model;

double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

// Scene timing: frames 0 ... 100. The game loops frames 20 ... 99 while walking and shows frame
// 20 when standing, so 0 ... 20 hold the rest pose and 20 ... 100 run whole strides.
constexpr int kLastFrame = 100;
constexpr int kTicksPerFrame = 160;
constexpr int kWalkStart = 20;
constexpr int kWalkLength = 80;   // frames of the loop; frame 100 repeats frame 20
constexpr int kStridesPerLoop = 3; // left-right stride cycles in one loop

// Rest layout of the soldier in world units: origin between the feet, z up, facing -y, so his
// right hand side is -x.
const Vec3 kHeadCentre(0.0, 0.0, 0.56);
constexpr double kHeadRadius = 0.34;
const Vec3 kRightHand(-0.25, -0.25, 0.32);
const Vec3 kLeftHand(0.39, -0.05, 0.34);
const Vec3 kHandRadii(0.085, 0.09, 0.08);
const Vec3 kLeftFoot(0.14, -0.03, 0.0); // middle of the sole
const Vec3 kRightFoot(-0.14, -0.03, 0.0);
const Vec3 kFootRadii(0.08, 0.135, 0.065);
const Vec3 kBazooka(0.31, 0.12, 0.75); // middle of the tube's bore
constexpr double kBazookaTiltDeg = 15.0; // muzzle raised
constexpr double kBazookaScale = 1.15;
// The face looks a little upwards, towards the game's camera.
constexpr double kFaceTiltDeg = 15.0;
// The pistol hangs off the right hand: its muzzle lies this far from the hand's centre.
const Vec3 kMuzzleFromHand(0.0, -0.25, 0.065);

// Walk cycle amplitudes (world units, degrees).
constexpr double kStepLength = 0.10;  // each foot swings this far before and behind its rest
constexpr double kStepLift = 0.06;    // highest lift of a foot in the air
constexpr double kStepPitchDeg = 20.0; // toe up in front, heel up behind
constexpr double kHandSwing = 0.09;   // free hand, forwards and back
constexpr double kGunSwing = 0.03;    // the hand with the pistol moves less
constexpr double kGunPitchDeg = 6.0;
constexpr double kBodyBob = 0.035;    // the body dips while the feet are apart
constexpr double kBodyRollDeg = 5.0;  // waddle from foot to foot
constexpr double kBodyYawDeg = 4.0;

// Tessellation per level of detail; each level has about half the triangles of the one before.
struct Detail {
    int headSlices, headStacks; // slices a multiple of 4: the face's edges fall on vertices
    int limbSlices, limbStacks;
    int footSlices;
    int gunSlices;
    int tubeSlices;
    bool shapedTube; // flared ends on the bazooka tube
    int rocketSlices;
    bool sights;     // small sights on the pistol and the bazooka
};

const Detail kDetail[4] = {
    {32, 24, 16, 12, 20, 12, 20, true, 16, true},
    {24, 16, 12, 8, 16, 8, 12, true, 8, true},
    {16, 12, 8, 6, 12, 6, 8, false, 6, false},
    {12, 6, 6, 4, 8, 4, 6, false, 4, false},
};

Mesh ellipsoid(const Vec3& centre, const Vec3& radii, int slices, int stacks, double phase = 0.0)
{
    Mesh m = makeSphere(slices, stacks, phase);
    m.transform(Xform::translate(centre) * Xform::scale(radii));
    return m;
}

// A round army helmet with a brim, sitting on the back of the head above the face. It is part
// of the head mesh; its texture coordinates lie outside the pictures, so it shows the head's
// colour.
Mesh helmetMesh(const Detail& d)
{
    constexpr double rimDeg = 48.0;  // latitude of the brim before the helmet is tilted back
    constexpr double tiltDeg = 24.0; // the brim rises at the front
    const double c = std::cos(rad(rimDeg));
    const double sn = std::sin(rad(rimDeg));
    const int steps = std::max(1, d.headStacks / 8);
    std::vector<ProfilePoint> profile;
    // Inside (hidden in the head) from the crown down to the brim, out along the brim, back up
    // over the outside to the crown.
    for (int i = 0; i <= steps; ++i) {
        const double a = rad(90.0 - (90.0 - rimDeg) * i / steps);
        profile.push_back({i == 0 ? 0.0 : 0.96 * std::cos(a), 0.96 * std::sin(a)});
    }
    profile.push_back({1.13 * c, 0.96 * sn - 0.015});
    profile.push_back({1.15 * c, 0.96 * sn + 0.02});
    for (int i = 0; i <= steps; ++i) {
        const double a = rad(rimDeg + 6.0 + (84.0 - rimDeg) * i / steps);
        profile.push_back({i == steps ? 0.0 : 1.08 * std::cos(a), 1.08 * std::sin(a)});
    }
    Mesh m = makeRevolution(profile, d.headSlices * 3 / 4);
    for (Vec3& t : m.tverts)
        t = Vec3(-0.5, t.y, 0.0);
    m.transform(Xform::translate(kHeadCentre) * Xform::scale(Vec3(1, 1, 1) * kHeadRadius) *
                Xform::rotate(Vec3(1, 0, 0), rad(-tiltDeg)));
    return m;
}

// The head is the body: a big ball whose front carries the face pictures. The front hemisphere
// (-y) spans the whole picture, u from the soldier's right (seen from the front: left) to his
// left, v from the chin up; the back of the head lands outside 0 ... 1, where the clamped
// pictures are transparent and the head's colour shows.
Mesh headMesh(const Detail& d)
{
    Mesh m = makeSphere(d.headSlices, d.headStacks, kPi / 2.0);
    m.transform(Xform::translate(kHeadCentre) * Xform::scale(Vec3(1, 1, 1) * kHeadRadius) *
                Xform::rotate(Vec3(1, 0, 0), rad(-kFaceTiltDeg)));
    // The seam lies at the back; u of the sphere runs once round from there.
    for (Vec3& t : m.tverts)
        t = Vec3(2.0 * t.x - 0.5, t.y, 0.0);
    m.append(helmetMesh(d));
    return m;
}

Mesh handMesh(const Vec3& centre, const Detail& d)
{
    return ellipsoid(centre, kHandRadii, d.limbSlices, d.limbStacks);
}

// A round shoe with a flat sole at z = 0.
Mesh footMesh(const Vec3& sole, const Detail& d)
{
    const double lift = kFootRadii.z * 0.75;
    Mesh m = ellipsoid(sole + Vec3(0, 0, lift), kFootRadii, d.footSlices, d.limbStacks);
    m.displace([&](const Vec3& p) {
        Vec3 q = p;
        q.z = std::max(q.z, sole.z);
        // The toe is a little fuller than the heel.
        if (q.y < sole.y)
            q.x = sole.x + (q.x - sole.x) * (1.0 + 0.6 * (sole.y - q.y));
        return q;
    });
    m.mapTexture([&](const Vec3& p) {
        return Vec3(0.5 + (p.x - sole.x) * 3.0, 0.5 + (p.y - sole.y) * 3.0, 0.0);
    });
    return m;
}

// A pistol held in the right hand, pointing forwards; texture by side view (muzzle at u = 0,
// grip at v = 0), which puts the slide, its serrations and the grip panel where they belong.
Mesh pistolMesh(const Detail& d)
{
    const Vec3& h = kRightHand;
    Mesh m;
    Mesh grip = makeBox(Vec3(-0.022, -0.035, -0.075), Vec3(0.022, 0.025, 0.04));
    grip.transform(Xform::translate(h) * Xform::rotate(Vec3(1, 0, 0), rad(15.0)));
    m.append(grip);
    m.append(makeBox(h + Vec3(-0.027, -0.22, 0.035), h + Vec3(0.027, 0.05, 0.095)));
    if (d.sights)
        m.append(makeBox(h + Vec3(-0.006, -0.21, 0.095), h + Vec3(0.006, -0.19, 0.112)));
    Mesh barrel = makeCylinder(0.018, 0.018, 0.0, 0.03, d.gunSlices);
    barrel.transform(Xform::translate(h + Vec3(0, -0.22, 0.065)) *
                     Xform::rotate(Vec3(1, 0, 0), kPi / 2.0));
    m.append(barrel);
    const double front = h.y + kMuzzleFromHand.y;
    const double bottom = h.z - 0.085;
    m.mapTexture([&](const Vec3& p) {
        return Vec3((p.y - front) / 0.30, (p.z - bottom) / 0.20, 0.0);
    });
    return m;
}

// The bazooka lies on the soldier's left shoulder. Built along +z (muzzle at +z) and then laid
// forwards; its texture runs along the tube (v) and round it (u). Loaded, a rocket's warhead
// sticks out of the muzzle.
Mesh bazookaMesh(const Detail& d, bool loaded)
{
    constexpr double back = -0.42, front = 0.37, bore = 0.055;
    auto v = [&](double z) { return (z - back) / (front - back); };
    std::vector<ProfilePoint> profile;
    if (d.shapedTube) {
        profile = {{0.075, back, v(back)},   {0.075, -0.35, v(-0.35)}, {0.062, -0.33, v(-0.33)},
                   {0.062, 0.27, v(0.27)},   {0.078, 0.29, v(0.29)},   {0.078, front, v(front)},
                   {bore, front, v(front)},  {bore, back, v(back)}};
    } else {
        profile = {{0.068, back, v(back)}, {0.068, front, v(front)}, {bore, front, v(front)},
                   {bore, back, v(back)}};
    }
    Mesh m = makeRevolution(profile, d.tubeSlices, true);
    // Grip and trigger box below (local -y ends up underneath), a sight on top.
    m.append(makeBox(Vec3(-0.018, -0.15, -0.07), Vec3(0.018, -0.05, -0.015)));
    if (d.sights) {
        m.append(makeBox(Vec3(-0.016, -0.13, 0.10), Vec3(0.016, -0.05, 0.14)));
        m.append(makeBox(Vec3(-0.012, 0.05, 0.04), Vec3(0.012, 0.1, 0.10)));
    }
    if (loaded) {
        // The yellow and black band of the texture paints the warhead.
        auto rv = [](double z) { return 0.64 + (z - 0.37) * 0.6; };
        m.append(makeRevolution({{0.040, 0.20, 0.5},
                                 {0.040, 0.36, rv(0.36)},
                                 {0.052, 0.40, rv(0.40)},
                                 {0.054, 0.44, rv(0.44)},
                                 {0.046, 0.50, rv(0.50)},
                                 {0.028, 0.55, rv(0.55)},
                                 {0.0, 0.575, rv(0.575)}},
                                d.rocketSlices));
    }
    m.transform(Xform::translate(kBazooka) *
                Xform::rotate(Vec3(1, 0, 0), rad(90.0 - kBazookaTiltDeg)) *
                Xform::scale(Vec3(1, 1, 1) * kBazookaScale));
    return m;
}

// Three crossed, double-sided squares with the flash picture, just ahead of the pistol's muzzle:
// one lying flat and one upright along the shot (seen from above and from the side) and one
// across it (seen from the front).
Mesh flameMesh()
{
    const Vec3 muzzle = kRightHand + kMuzzleFromHand;
    Mesh m;
    auto sheet = [&](const Vec3& centre, const Vec3& uAxis, const Vec3& vAxis) {
        Mesh s;
        const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corner) {
            s.verts.push_back(centre + uAxis * (c[0] - 0.5) + vAxis * (c[1] - 0.5));
            s.tverts.emplace_back(c[0], c[1], 0.0);
        }
        // Front side 0-1-2, 0-2-3; the back side splits the square along the other diagonal so
        // that every edge has exactly one face on each side.
        const int tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {1, 0, 3}, {1, 3, 2}};
        for (const auto& t : tris) {
            Face f;
            for (int k = 0; k < 3; ++k)
                f.v[k] = f.t[k] = t[k];
            s.faces.push_back(f);
        }
        m.append(s);
    };
    const double size = 0.26;
    const Vec3 ahead = muzzle + Vec3(0, -size * 0.45, 0);
    sheet(ahead, Vec3(size, 0, 0), Vec3(0, -size, 0));
    sheet(ahead, Vec3(0, -size, 0), Vec3(0, 0, size));
    sheet(muzzle + Vec3(0, -0.05, 0), Vec3(size * 0.8, 0, 0), Vec3(0, 0, size * 0.8));
    return m;
}

enum class BodyPart { Head, LeftHand, RightHand, LeftFoot, RightFoot };

// One frame of the walk for a body part whose pivot is at rest at `pivot`. Every curve is 0 at
// the loop's first frame, so frame 20 is the rest pose and the loop closes smoothly.
Pose walkPose(BodyPart part, const Vec3& pivot, int frame)
{
    Pose pose;
    pose.position = pivot;
    if (frame <= kWalkStart)
        return pose;
    const double phase = 2.0 * kPi * kStridesPerLoop * (frame - kWalkStart) / kWalkLength;
    const double s = std::sin(phase);
    const double bob = -kBodyBob * 0.5 * (1.0 - std::cos(2.0 * phase));
    const Vec3 xAxis(1, 0, 0), yAxis(0, 1, 0), zAxis(0, 0, 1);
    switch (part) {
    case BodyPart::Head:
        pose.position = pivot + Vec3(0, 0, bob);
        pose.rotation = Mat3::rotation(zAxis, rad(kBodyYawDeg * s)) *
                        Mat3::rotation(yAxis, rad(kBodyRollDeg * s));
        break;
    case BodyPart::LeftHand:
        // Swings against the left foot; forwards is -y.
        pose.position = pivot + Vec3(0, kHandSwing * s, bob + 0.02 * s * s);
        break;
    case BodyPart::RightHand:
        pose.position = pivot + Vec3(0, -kGunSwing * s, bob + 0.01 * s * s);
        pose.rotation = Mat3::rotation(xAxis, rad(-kGunPitchDeg * s));
        break;
    case BodyPart::LeftFoot:
    case BodyPart::RightFoot: {
        const double p = part == BodyPart::LeftFoot ? phase : phase + kPi;
        const double fs = std::sin(p);
        const double fc = std::cos(p);
        // The foot moves forwards while fc > 0 and is lifted then; it brushes the ground as it
        // passes the other foot (where the standing pose is) and lands in front.
        double lift = fc > 0.0 ? kStepLift * fc * fs * fs / 0.3849 : 0.0;
        // Rolling over heel or toe must not push the other end into the ground.
        const double pitch = rad(kStepPitchDeg * fs);
        lift += kFootRadii.y * std::fabs(std::sin(pitch)) - pivot.z * (1.0 - std::cos(pitch));
        pose.position = pivot + Vec3(0, -kStepLength * fs, lift);
        pose.rotation = Mat3::rotation(xAxis, -pitch);
        break;
    }
    }
    return pose;
}

std::vector<Pose> walkFrames(BodyPart part, const Vec3& pivot)
{
    std::vector<Pose> frames;
    for (int f = 0; f <= kLastFrame; ++f)
        frames.push_back(walkPose(part, pivot, f));
    return frames;
}

AseNode animatedNode(const char* name, Mesh mesh, BodyPart part, const Vec3& pivot)
{
    AseNode node;
    node.name = name;
    node.mesh = std::move(mesh);
    node.pivot = pivot;
    node.frames = walkFrames(part, pivot);
    return node;
}

std::vector<AseNode> soldierNodes(const Detail& d)
{
    const Vec3 footPivot(0, 0, kFootRadii.z * 0.6);
    return {
        animatedNode("KobbHead", headMesh(d), BodyPart::Head, kHeadCentre),
        animatedNode("KobbLeftHand", handMesh(kLeftHand, d), BodyPart::LeftHand, kLeftHand),
        animatedNode("KobbRightHand", handMesh(kRightHand, d), BodyPart::RightHand, kRightHand),
        animatedNode("KobbPistol", pistolMesh(d), BodyPart::RightHand, kRightHand),
        animatedNode("KobbLFoot", footMesh(kLeftFoot, d), BodyPart::LeftFoot,
                     kLeftFoot + footPivot),
        animatedNode("KobbRFoot", footMesh(kRightFoot, d), BodyPart::RightFoot,
                     kRightFoot + footPivot),
        animatedNode("KobbBazookaOn", bazookaMesh(d, true), BodyPart::Head, kHeadCentre),
        animatedNode("KobbBazookaOff", bazookaMesh(d, false), BodyPart::Head, kHeadCentre),
    };
}

// --- Trees: stems stand with their foot on the node position; tops rest on the stems. -----------

AseNode stillNode(const std::string& name, Mesh mesh, const Vec3& pivot)
{
    AseNode node;
    node.name = name;
    node.mesh = std::move(mesh);
    node.pivot = pivot;
    return node;
}

// A slightly tapering trunk from the ground up to `height`, its foot flared.
Mesh stemMesh(const Vec3& foot, double radius, double height, int slices)
{
    Mesh m = makeRevolution({{radius * 1.35, 0.0},
                             {radius * 1.05, height * 0.12},
                             {radius, height * 0.3},
                             {radius * 0.75, height}},
                            slices);
    m.transform(Xform::translate(foot));
    return m;
}

// Smooth bulges over a ball: unit direction in, radius factor out.
double lumps(const Vec3& dir, int seed, double amount)
{
    double r = 1.0;
    constexpr int kBulges = 12;
    for (int k = 0; k < kBulges; ++k) {
        const double a = 2.399963 * (k + seed * 3.1); // golden angle spreads the bulges
        const double zc = 1.0 - 2.0 * (k + 0.5) / kBulges;
        const double rc = std::sqrt(1.0 - zc * zc);
        const Vec3 c(rc * std::cos(a), rc * std::sin(a), zc);
        const double t = std::max(0.0, dot(dir, c));
        r += amount * std::pow(t, 8.0);
    }
    return r;
}

// Round broadleaf: a lumpy, slightly flattened crown on a short trunk.
void broadleaf(const Vec3& foot, std::vector<AseNode>& nodes)
{
    nodes.push_back(stillNode("Tree1Stem", stemMesh(foot, 0.14, 1.6, 7), foot));
    const Vec3 centre = foot + Vec3(0, 0, 2.05);
    Mesh top = makeSphere(16, 10);
    top.displace([](const Vec3& p) {
        const Vec3 dir = normalize(p);
        return dir * lumps(dir, 1, 0.22);
    });
    top.transform(Xform::translate(centre) * Xform::scale(Vec3(1.0, 1.0, 0.88)));
    nodes.push_back(stillNode("Tree1Top", top, centre));
}

// Conifer: four stacked cones with hollow undersides, narrowing upwards.
void conifer(const Vec3& foot, std::vector<AseNode>& nodes)
{
    nodes.push_back(stillNode("Tree2Stem", stemMesh(foot, 0.12, 1.0, 6), foot));
    Mesh top;
    const struct {
        double radius, base, height;
    } tiers[] = {{0.95, 0.55, 1.25}, {0.78, 1.2, 1.15}, {0.6, 1.85, 1.0}, {0.4, 2.45, 1.0}};
    for (const auto& t : tiers) {
        Mesh cone = makeRevolution({{0.0, t.base + 0.22}, {t.radius, t.base}, {0.0, t.base + t.height}},
                                   11, false, 0.37 * t.base);
        top.append(cone);
    }
    top.transform(Xform::translate(foot));
    nodes.push_back(stillNode("Tree2Top", top, foot + Vec3(0, 0, 1.9)));
}

// Poplar: a tall, narrow crown with a pointed tip.
void poplar(const Vec3& foot, std::vector<AseNode>& nodes)
{
    nodes.push_back(stillNode("Tree3Stem", stemMesh(foot, 0.11, 1.3, 6), foot));
    const Vec3 centre = foot + Vec3(0, 0, 2.25);
    Mesh top = makeSphere(11, 12);
    top.displace([](const Vec3& p) {
        const Vec3 dir = normalize(p);
        Vec3 q = dir * lumps(dir, 2, 0.08);
        // Pointed tip, fuller lower third.
        if (q.z > 0.0)
            q = Vec3(q.x * (1.0 - 0.35 * q.z * q.z), q.y * (1.0 - 0.35 * q.z * q.z), q.z);
        return q;
    });
    top.transform(Xform::translate(centre) * Xform::scale(Vec3(0.55, 0.55, 1.45)));
    nodes.push_back(stillNode("Tree3Top", top, centre));
}

// Every mesh casts a shadow or is drawn lit, so every one must be a closed, outward solid (the
// flash: a closed double-sided sheet). Normals are computed once the mesh has its final shape.
bool finishNodes(const std::string& file, std::vector<AseNode>& nodes, bool solid)
{
    bool ok = true;
    for (AseNode& node : nodes) {
        node.mesh.computeNormals(60.0);
        const std::string problem = closureProblem(node.mesh, solid);
        if (!problem.empty()) {
            std::fprintf(stderr, "kobbs_mkdata: %s, node %s: %s\n", file.c_str(), node.name.c_str(),
                         problem.c_str());
            ok = false;
        }
    }
    return ok;
}

bool writeModel(const std::string& dir, const std::string& file, std::vector<AseNode> nodes,
                bool solid = true)
{
    if (!finishNodes(file, nodes, solid))
        return false;
    AseScene scene;
    const std::string base = file.substr(0, file.find('.'));
    scene.fileName = base + ".max";
    scene.lastFrame = kLastFrame;
    scene.ticksPerFrame = kTicksPerFrame;
    // The game prefers the binary cache beside a model; a new export must not be shadowed by
    // the cache of the previous one.
    std::remove((dir + base + ".m").c_str());
    return writeAse(dir + file, scene, nodes);
}

}  // namespace

bool makeModels(const std::string& outDir)
{
    const std::string dir = outDir + "/models/";
    static const char* const kSoldierFiles[4] = {"kobb.ASE", "kobb_L2.ASE", "kobb_L4.ASE",
                                                 "kobb_L8.ASE"};
    bool ok = true;
    for (int lod = 0; lod < 4; ++lod)
        ok = writeModel(dir, kSoldierFiles[lod], soldierNodes(kDetail[lod])) && ok;

    Mesh flame = flameMesh();
    ok = writeModel(dir, "flame.ASE",
                    {animatedNode("KobbFlame", flame, BodyPart::RightHand, kRightHand)}, false) &&
         ok;

    std::vector<AseNode> trees;
    broadleaf(Vec3(-4.0, 0.0, 0.0), trees);
    conifer(Vec3(0.0, 0.0, 0.0), trees);
    poplar(Vec3(4.0, 0.0, 0.0), trees);
    ok = writeModel(dir, "trees.ASE", trees) && ok;
    return ok;
}
