// modelAse.cpp -- the ASE writer: scene header, node transforms, meshes and sampled animation
#include "modelAse.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace model {
namespace {

// Collects the text with the exporter's tabs and CRLF line ends.
class AseText {
public:
    // Prepends depth tabs, formats the arguments into a 512-byte buffer, which cuts a line at 511
    // characters, then ends it with CRLF; the attribute lets the compiler check arguments against
    // the format.
    void line(int depth, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        m_text.append(static_cast<size_t>(depth), '\t');
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        m_text += buffer;
        m_text += "\r\n";
    }
    const std::string& text() const { return m_text; }

private:
    // The whole file is built in memory; writeAse writes it with one fwrite.
    std::string m_text;
};

// Four decimals as the exporter writes them, without a "-0.0000".
std::string num(double value)
{
    // Rounds to four decimals; any value in (-0.00005, 0), e.g. -0.00003, prints as "-0.0000" and
    // is written as "0.0000".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    if (std::strcmp(buffer, "-0.0000") == 0)
        return "0.0000";
    return buffer;
}

// Three numbers separated by tabs, the form used by positions, vertices, normals and axes.
std::string vec(const Vec3& v)
{
    return num(v.x) + "\t" + num(v.y) + "\t" + num(v.z);
}

// Fixed header with the scene's frame range and ticks, plus the single material that each object
// refers to with MATERIAL_REF 0.
void writeScene(AseText& out, const AseScene& scene)
{
    out.line(0, "*3DSMAX_ASCIIEXPORT\t200");
    out.line(0, "*COMMENT \"AsciiExport Version  2.00 - Kobbs model generator\"");
    out.line(0, "*SCENE {");
    out.line(1, "*SCENE_FILENAME \"%s\"", scene.fileName.c_str());
    out.line(1, "*SCENE_FIRSTFRAME %d", scene.firstFrame);
    out.line(1, "*SCENE_LASTFRAME %d", scene.lastFrame);
    // The frame speed is written as 30 whatever ticksPerFrame is.
    out.line(1, "*SCENE_FRAMESPEED 30");
    out.line(1, "*SCENE_TICKSPERFRAME %d", scene.ticksPerFrame);
    out.line(1, "*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000");
    out.line(1, "*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000");
    out.line(0, "}");
    out.line(0, "*MATERIAL_LIST {");
    out.line(1, "*MATERIAL_COUNT 1");
    out.line(1, "*MATERIAL 0 {");
    out.line(2, "*MATERIAL_NAME \"Kobb\"");
    out.line(2, "*MATERIAL_CLASS \"Standard\"");
    out.line(2, "*MATERIAL_AMBIENT 0.1000\t0.1000\t0.1000");
    out.line(2, "*MATERIAL_DIFFUSE 0.8000\t0.8000\t0.8000");
    out.line(2, "*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000");
    out.line(2, "*MATERIAL_SHINE 0.2500");
    out.line(2, "*MATERIAL_SHINESTRENGTH 0.0500");
    out.line(2, "*MATERIAL_TRANSPARENCY 0.0000");
    out.line(2, "*MATERIAL_WIRESIZE 1.0000");
    out.line(2, "*MATERIAL_SHADING Blinn");
    out.line(1, "}");
    out.line(0, "}");
}

void writeNodeTm(AseText& out, const AseNode& node)
{
    // The pivot is scaled to file units; e.g. a pivot (0.5, 0, 1.2) is written as 50.0000 0.0000
    // 120.0000.
    const Vec3 pos = node.pivot * kAseScale;
    out.line(1, "*NODE_TM {");
    out.line(2, "*NODE_NAME \"%s\"", node.name.c_str());
    out.line(2, "*INHERIT_POS 0 0 0");
    out.line(2, "*INHERIT_ROT 0 0 0");
    out.line(2, "*INHERIT_SCL 0 0 0");
    // Identity rows: at rest the node is neither turned nor scaled, and TM_ROW3 and TM_POS both
    // carry the pivot.
    out.line(2, "*TM_ROW0 1.0000\t0.0000\t0.0000");
    out.line(2, "*TM_ROW1 0.0000\t1.0000\t0.0000");
    out.line(2, "*TM_ROW2 0.0000\t0.0000\t1.0000");
    out.line(2, "*TM_ROW3 %s", vec(pos).c_str());
    out.line(2, "*TM_POS %s", vec(pos).c_str());
    // The node is not turned: angle 0 about a real axis.
    out.line(2, "*TM_ROTAXIS 0.0000\t0.0000\t1.0000");
    out.line(2, "*TM_ROTANGLE 0.0000");
    out.line(2, "*TM_SCALE 1.0000\t1.0000\t1.0000");
    out.line(2, "*TM_SCALEAXIS 0.0000\t0.0000\t0.0000");
    out.line(2, "*TM_SCALEAXISANG 0.0000");
    out.line(1, "}");
}

// Vertex positions are scaled by kAseScale; texture vertices and normals are written unscaled.
void writeMesh(AseText& out, const Mesh& mesh)
{
    out.line(1, "*MESH {");
    out.line(2, "*TIMEVALUE 0");
    out.line(2, "*MESH_NUMVERTEX %d", static_cast<int>(mesh.verts.size()));
    out.line(2, "*MESH_NUMFACES %d", static_cast<int>(mesh.faces.size()));
    out.line(2, "*MESH_VERTEX_LIST {");
    for (size_t i = 0; i < mesh.verts.size(); ++i)
        out.line(3, "*MESH_VERTEX %4d\t%s", static_cast<int>(i),
                 vec(mesh.verts[i] * kAseScale).c_str());
    out.line(2, "}");
    out.line(2, "*MESH_FACE_LIST {");
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const Face& f = mesh.faces[i];
        // Every face gets all three edge flags set to 1, smoothing group 1 and material 0.
        out.line(3,
                 "*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB: %4d BC: %4d CA: %4d\t "
                 "*MESH_SMOOTHING 1 \t*MESH_MTLID 0",
                 static_cast<int>(i), f.v[0], f.v[1], f.v[2], 1, 1, 1);
    }
    out.line(2, "}");
    // Texture vertices are indexed separately from positions; there is one texture face per face,
    // and it names the texture vertex of each corner.
    out.line(2, "*MESH_NUMTVERTEX %d", static_cast<int>(mesh.tverts.size()));
    out.line(2, "*MESH_TVERTLIST {");
    for (size_t i = 0; i < mesh.tverts.size(); ++i)
        out.line(3, "*MESH_TVERT %d\t%s", static_cast<int>(i), vec(mesh.tverts[i]).c_str());
    out.line(2, "}");
    out.line(2, "*MESH_NUMTVFACES %d", static_cast<int>(mesh.faces.size()));
    out.line(2, "*MESH_TFACELIST {");
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const Face& f = mesh.faces[i];
        out.line(3, "*MESH_TFACE %d\t%d\t%d\t%d", static_cast<int>(i), f.t[0], f.t[1], f.t[2]);
    }
    out.line(2, "}");
    out.line(2, "*MESH_NUMCVERTEX 0");
    out.line(2, "*MESH_NORMALS {");
    // Normals come per face: the face normal, then one vertex normal per corner keyed by vertex
    // index, so a shared vertex can carry different normals in different faces.
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const Face& f = mesh.faces[i];
        out.line(3, "*MESH_FACENORMAL %d\t%s", static_cast<int>(i), vec(f.normal).c_str());
        for (int k = 0; k < 3; ++k)
            out.line(4, "*MESH_VERTEXNORMAL %d\t%s", f.v[k], vec(f.n[k]).c_str());
    }
    out.line(2, "}");
    out.line(1, "}");
}

// Parses back what was printed, so the written numbers are the ones accounted for.
double printed(double value)
{
    // Round-trips a value through num, e.g. 0.123456 gives "0.1235" and so 0.1235.
    return std::strtod(num(value).c_str(), nullptr);
}

// Position samples are absolute. Rotation samples are deltas: the reader turns frame f by the
// inverse of every sample up to f, newest first, so each sample is written as the step from the
// previous frame's turn, measured against the written (rounded) steps so that rounding never
// adds up along the animation.
void writeAnimation(AseText& out, const AseScene& scene, const AseNode& node)
{
    out.line(1, "*TM_ANIMATION {");
    out.line(2, "*NODE_NAME \"%s\"", node.name.c_str());
    out.line(2, "*CONTROL_POS_TRACK {");
    // Sample times start at 0 and step by ticksPerFrame whatever firstFrame is; e.g. frame 3 at
    // 160 ticks is 480.
    for (size_t f = 0; f < node.frames.size(); ++f)
        out.line(3, "*CONTROL_POS_SAMPLE %d\t%s", static_cast<int>(f) * scene.ticksPerFrame,
                 vec(node.frames[f].position * kAseScale).c_str());
    out.line(2, "}");
    out.line(2, "*CONTROL_ROT_TRACK {");
    // The product of the turns a reader builds from the samples written so far, using their
    // rounded values.
    Mat3 written = Mat3::identity();
    for (size_t f = 0; f < node.frames.size(); ++f) {
        // Frame 0 is written as angle 0 about z, the rest pose.
        Vec3 axis(0, 0, 1);
        double angle = 0.0;
        if (f > 0) {
            // The turn still needed from what has been written to this frame's target; the
            // transpose serves as the inverse of a rotation.
            const Mat3 step = node.frames[f].rotation * written.transposed();
            toAxisAngle(step, &axis, &angle);
            // The reader applies the inverse of each sample, so the step is written with its axis
            // reversed.
            axis = -axis;
            Vec3 readAxis(printed(axis.x), printed(axis.y), printed(axis.z));
            angle = printed(angle);
            // When rounding leaves no angle or no axis, an identity sample is written and written
            // stays as it was, so the small step carries into the next frame's step.
            if (angle == 0.0 || length(readAxis) == 0.0) {
                axis = Vec3(0, 0, 1);
                angle = 0.0;
            } else {
                // The turn the reader will decode from the rounded sample is put to the left, as
                // the newest.
                written = Mat3::rotation(readAxis, -angle) * written;
            }
        }
        out.line(3, "*CONTROL_ROT_SAMPLE %d\t%s\t%s", static_cast<int>(f) * scene.ticksPerFrame,
                 vec(axis).c_str(), num(angle).c_str());
    }
    out.line(2, "}");
    out.line(1, "}");
}

}  // namespace

// For each node it writes the name, rest placement, mesh and shadow flags, the animation only when
// frames are given, and then the material reference.
bool writeAse(const std::string& path, const AseScene& scene, const std::vector<AseNode>& nodes)
{
    AseText out;
    writeScene(out, scene);
    for (const AseNode& node : nodes) {
        out.line(0, "*GEOMOBJECT {");
        out.line(1, "*NODE_NAME \"%s\"", node.name.c_str());
        writeNodeTm(out, node);
        writeMesh(out, node.mesh);
        out.line(1, "*PROP_MOTIONBLUR 0");
        out.line(1, "*PROP_CASTSHADOW 1");
        out.line(1, "*PROP_RECVSHADOW 1");
        if (!node.frames.empty())
            writeAnimation(out, scene, node);
        out.line(1, "*MATERIAL_REF 0");
        out.line(0, "}");
    }

    // Binary mode writes the CRLF line ends unchanged.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "kobbs_mkdata: cannot write %s\n", path.c_str());
        return false;
    }
    const std::string& text = out.text();
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is checked as well, since buffered bytes can still fail to reach the file there.
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "kobbs_mkdata: writing %s failed\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace model
