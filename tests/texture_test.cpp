// texture_test.cpp -- the texture store: which file lands in which member, colour keys, the log
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "assets/cTexture.h"
#include "base/cImage.h"
#include "support/glContext.h"
#include "support/testUtil.h"

namespace {

using testutil::ScopedChdir;
using testutil::TempDir;

// Each test file is 16 x 16, so the centre texel sits at (8, 8) and the left half is columns 0..7.
constexpr int kSide = 16;  // texture files are kSide x kSide

// One texture file of the store and the member that should receive it.
struct Slot {
    // Path relative to the temporary working directory that the fixture switches into.
    std::string path;
    // Which field is set decides where nameIn reads the name: member first, then wink, otherwise
    // the face grid.
    GLuint cTexture::*member = nullptr;  // set for the single members
    int expression = -1;                 // set for face frames (with frame)
    int frame = -1;
    int wink = -1;  // set for wink frames
};

// The 40 files in the order the store loads them.
std::vector<Slot> allSlots()
{
    // The entries are 4 single members, 7 winks, 1 smile and 4 x 7 expression frames, 40 in all. A
    // slot's index also picks its colour, so this order ties each file to its expected texels.
    std::vector<Slot> slots;
    slots.push_back({"textures/pistol.bmp", &cTexture::m_pistol});
    slots.push_back({"textures/bazooka.bmp", &cTexture::m_bazooka});
    slots.push_back({"textures/grass.bmp", &cTexture::m_grass});
    slots.push_back({"textures/flame.bmp", &cTexture::m_flame});
    for (int i = 0; i < 7; ++i)
        slots.push_back({"textures/wink" + std::to_string(i + 1) + ".bmp", nullptr, -1, -1, i});
    // There is only one smile file, in face row 0 frame 0. The test with all files expects the
    // other row-0 frames to share its name.
    slots.push_back({"textures/smile1.bmp", nullptr, 0, 0});
    const char* names[] = {"angry", "laught", "cry", "talk"};
    for (int e = 1; e <= 4; ++e)
        for (int f = 0; f < 7; ++f)
            slots.push_back({std::string("textures/") + names[e - 1] + std::to_string(f + 1) + ".bmp",
                             nullptr, e, f});
    return slots;
}

// Returns 0 for a slot that has not been loaded, since the store starts with every name unset.
GLuint nameIn(const cTexture& t, const Slot& s)
{
    if (s.member)
        return t.*s.member;
    if (s.wink >= 0)
        return t.m_wink[s.wink];
    return t.m_face[s.expression][s.frame];
}

// A colour that tells the files apart and is never magenta.
testgl::Rgba colourOf(int index)
{
    // Red rises and green falls strictly with the index, so the colours stay distinct. Green never
    // drops below 83, so no colour is magenta. For example, index 39 gives (205, 83, 234, 255).
    return {static_cast<uint8_t>(10 + index * 5), static_cast<uint8_t>(200 - index * 3),
            static_cast<uint8_t>(index * 6), 255};
}

// A failed ASSERT here ends only this helper, not the calling test.
void writeBmp(const std::string& path, testgl::Rgba c)
{
    cImage img(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            img.setPixel(x, y, c.r, c.g, c.b, 255);
    ASSERT_TRUE(img.saveBmp(path.c_str())) << path;
}

// Left half pure magenta, right half one step off magenta.
void writeHalfMagentaBmp(const std::string& path)
{
    cImage img(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            img.setPixel(x, y, 255, 0, x < kSide / 2 ? 255 : 254, 255);
    ASSERT_TRUE(img.saveBmp(path.c_str())) << path;
}

// Texels are stored row by row, with width as the stride.
struct TexImage {
    int width = 0;
    int height = 0;
    std::vector<testgl::Rgba> texels;
    testgl::Rgba at(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

// Leaves the texture bound, which later glGetTexParameteriv calls in the tests depend on.
TexImage readTexture(GLuint name)
{
    TexImage t;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    t.texels.resize(static_cast<size_t>(t.width) * t.height);
    // With 4-byte RGBA texels the rows carry no padding under this alignment, so the buffer size
    // above is exact.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.texels.data());
    return t;
}

// Members build in declaration order: the temporary directory exists before the working directory
// changes into it, and both are undone in reverse after the store is destroyed.
class TextureStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        // Creates the textures subdirectory that every relative path in allSlots points into.
        testutil::makeDir(m_dir.file("textures"));
    }
    void TearDown() override
    {
        // The set removes duplicates, so a name shared by several members is deleted only once.
        std::set<GLuint> names = namesOf(m_store);
        for (GLuint n : names)
            glDeleteTextures(1, &n);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Writes every file except those listed; file i is filled with colourOf(i).
    void writeAllBut(const std::set<std::string>& missing = {})
    {
        // Uses the same allSlots order as nameIn's callers, so file i and slot i agree on
        // colourOf(i).
        const std::vector<Slot> slots = allSlots();
        for (size_t i = 0; i < slots.size(); ++i)
            if (!missing.count(slots[i].path))
                writeBmp(m_dir.file(slots[i].path), colourOf(static_cast<int>(i)));
    }

    // Captures everything the store writes to stderr while loading, which is where its log goes.
    std::string loadAllCapturingLog()
    {
        testing::internal::CaptureStderr();
        m_store.loadAll();
        return testing::internal::GetCapturedStderr();
    }

    // Skips zero names, so an empty set means nothing was loaded.
    static std::set<GLuint> namesOf(const cTexture& t)
    {
        std::set<GLuint> names;
        for (const Slot& s : allSlots())
            if (nameIn(t, s) != 0)
                names.insert(nameIn(t, s));
        return names;
    }

    TempDir m_dir;
    ScopedChdir m_chdir{m_dir.path()};
    cTexture m_store;
};

TEST_F(TextureStore, StartsWithoutTextures)
{
    EXPECT_EQ(m_store.m_magFilter, GL_NEAREST);
    EXPECT_TRUE(namesOf(m_store).empty());
}

TEST_F(TextureStore, AllFilesMakeFortyTexturesEachFromItsFile)
{
    writeAllBut();
    const std::string log = loadAllCapturingLog();

    const std::set<GLuint> names = namesOf(m_store);
    // Forty distinct names: the smile's sharing happens in face slots that have no file of their
    // own.
    EXPECT_EQ(names.size(), 40u);
    std::set<GLuint> faceNames;
    for (int e = 0; e < cTexture::kExpressions; ++e)
        for (int f = 0; f < cTexture::kFrames; ++f)
            faceNames.insert(m_store.m_face[e][f]);
    // 28 expression frames plus the one smile name repeated along row 0.
    EXPECT_EQ(faceNames.size(), 29u);
    for (int f = 1; f < cTexture::kFrames; ++f)
        EXPECT_EQ(m_store.m_face[0][f], m_store.m_face[0][0]);

    const std::vector<Slot> slots = allSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        const GLuint name = nameIn(m_store, slots[i]);
        // ASSERT stops at the first bad slot, so later slots are not read through a missing
        // texture.
        ASSERT_TRUE(glIsTexture(name)) << slots[i].path;
        const TexImage tex = readTexture(name);
        ASSERT_EQ(tex.width, kSide) << slots[i].path;
        ASSERT_EQ(tex.height, kSide) << slots[i].path;
        // The centre keeps the file's colour, opaque (no magenta anywhere in these files).
        const testgl::Rgba want = colourOf(static_cast<int>(i));
        // The centre is read so that edge texels play no part in this colour check.
        const testgl::Rgba got = tex.at(kSide / 2, kSide / 2);
        EXPECT_EQ(got.r, want.r) << slots[i].path;
        EXPECT_EQ(got.g, want.g) << slots[i].path;
        EXPECT_EQ(got.b, want.b) << slots[i].path;
        EXPECT_EQ(got.a, 255) << slots[i].path;

        // readTexture left this slot's texture bound, so these queries read its parameters.
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_CLAMP);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_CLAMP);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_NEAREST);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_NEAREST);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The header line appears twice: once before the pistol and once before the rest. Each file
    // after it gets one line with a seven-space indent.
    std::string expected = "cTexture: Loading texture .. \n       textures/pistol.bmp .. OK\n"
                           "cTexture: Loading texture .. \n";
    for (size_t i = 1; i < slots.size(); ++i)
        expected += "       " + slots[i].path + " .. OK\n";
    EXPECT_EQ(log, expected);
}

TEST_F(TextureStore, MissingSmileLeavesAllSmileFramesEqualAndLogsTheFailure)
{
    writeAllBut({"textures/smile1.bmp"});
    const std::string log = loadAllCapturingLog();

    for (int f = 0; f < cTexture::kFrames; ++f)
        EXPECT_EQ(m_store.m_face[0][f], 0u) << "frame " << f;
    // 40 minus the missing smile.
    EXPECT_EQ(namesOf(m_store).size(), 39u);
    // The reader's reason is on the same line.
    EXPECT_NE(log.find("\n       textures/smile1.bmp .. FAILED (cannot open: No such file or "
                       "directory)\n"),
              std::string::npos)
        << log;
    // A failure does not stop the loading: the next file still loads.
    EXPECT_NE(log.find("\n       textures/angry1.bmp .. OK\n"), std::string::npos) << log;
}

TEST_F(TextureStore, NoFilesLeavesEveryMemberUnsetAndGoesOn)
{
    const std::string log = loadAllCapturingLog();
    EXPECT_TRUE(namesOf(m_store).empty());
    // One line per file (the smile's once), after the two header lines.
    std::set<std::string> paths;
    for (const Slot& s : allSlots()) {
        paths.insert(s.path);
        EXPECT_NE(log.find("       " + s.path +
                           " .. FAILED (cannot open: No such file or directory)\n"),
                  std::string::npos)
            << s.path;
    }
    // 40 distinct paths plus the two header lines gives 42 newlines.
    EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')), paths.size() + 2)
        << log;
    EXPECT_EQ(log.find("OK"), std::string::npos);
}

TEST_F(TextureStore, MagentaIsTransparentOnlyInKeyedTextures)
{
    struct Case {
        std::string path;
        bool keyed;
    };
    // Flame, wink and face textures take the magenta key; the weapon and grass textures do not.
    const Case cases[] = {
        {"textures/flame.bmp", true},   {"textures/wink3.bmp", true},
        {"textures/smile1.bmp", true},  {"textures/talk7.bmp", true},
        {"textures/pistol.bmp", false}, {"textures/bazooka.bmp", false},
        {"textures/grass.bmp", false},
    };
    std::set<std::string> halfMagenta;
    for (const Case& c : cases) {
        halfMagenta.insert(c.path);
        writeHalfMagentaBmp(m_dir.file(c.path));
    }
    // Skips the half-magenta files so the plain writer does not overwrite them.
    writeAllBut(halfMagenta);
    loadAllCapturingLog();

    const std::vector<Slot> slots = allSlots();
    for (const Case& c : cases) {
        GLuint name = 0;
        for (const Slot& s : slots)
            if (s.path == c.path)
                name = nameIn(m_store, s);
        ASSERT_NE(name, 0u) << c.path;
        const TexImage tex = readTexture(name);
        ASSERT_EQ(tex.width, kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const testgl::Rgba p = tex.at(x, y);
                SCOPED_TRACE(c.path + " texel " + std::to_string(x) + ", " + std::to_string(y));
                // Right-half texels (blue 254) must come through unchanged even in keyed textures,
                // so only an exact magenta match is keyed.
                if (!c.keyed || x >= kSide / 2) {
                    // Kept colour, fully opaque.
                    ASSERT_EQ(p.r, 255);
                    ASSERT_EQ(p.g, 0);
                    ASSERT_EQ(p.b, x < kSide / 2 ? 255 : 254);
                    ASSERT_EQ(p.a, 255);
                } else if (x < kSide / 2 - 3 || y == 0 || y == kSide - 1 || x == 0) {
                    // Magenta beyond the three-pixel fringe (or on the border) stays clear.
                    ASSERT_EQ(p.a, 0);
                } else {
                    // The soft fringe: partly transparent.
                    ASSERT_GT(p.a, 0);
                    ASSERT_LT(p.a, 255);
                }
            }
        }
    }
}

TEST_F(TextureStore, LoadFromFileKeepsTheNameOnFailure)
{
    struct Case {
        const char* what;
        // The named-pipe case also has no bytes; makeFifo creates its file.
        std::vector<unsigned char> bytes;  // empty: no file at all
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", {}, "cannot open: No such file or directory"},
        {"not a bmp", {'h', 'e', 'l', 'l', 'o'}, "file too short for BMP headers"},
        {"truncated header",
         {'B', 'M', 0x40, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0},
         "file too short for BMP headers"},
        {"named pipe", {}, "not a regular file (a named pipe)"},
    };
    for (const Case& c : cases) {
        const std::string path = m_dir.file("textures/bad.bmp");
        // Clears the previous case's file; removing a file that is not there is harmless here.
        std::remove(path.c_str());
        if (!c.bytes.empty())
            testutil::writeFile(path, c.bytes);
        if (std::string(c.what) == "named pipe")
            testutil::makeFifo(path);
        testutil::FifoWatchdog watchdog(path);
        // 1234 works as a marker: a failed load must leave the caller's variable untouched rather
        // than zeroing it or giving it a new name.
        GLuint name = 1234;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m_store.loadFromFile(name, "textures/bad.bmp")) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(name, 1234u) << c.what;
        // Only the file line is logged: loadFromFile prints no header line.
        EXPECT_EQ(log, std::string("       textures/bad.bmp .. FAILED (") + c.reason + ")\n");
        EXPECT_FALSE(watchdog.released()) << c.what;
    }

    // Distinct channel values, so a swapped red and blue channel would show at the texel check
    // below.
    writeBmp(m_dir.file("textures/good.bmp"), {1, 2, 3, 255});
    GLuint name = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_store.loadFromFile(name, "textures/good.bmp"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "       textures/good.bmp .. OK\n");
    ASSERT_TRUE(glIsTexture(name));
    // The new texture stays bound.
    GLint bound = 0;
    // Checked before readTexture binds the name itself, which would hide whether the load left it
    // bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    const TexImage tex = readTexture(name);
    EXPECT_EQ(tex.at(3, 5).r, 1);
    EXPECT_EQ(tex.at(3, 5).b, 3);
    EXPECT_EQ(tex.at(3, 5).a, 255);
    // This name is not held by m_store, so TearDown would not delete it.
    glDeleteTextures(1, &name);
}

}  // namespace
