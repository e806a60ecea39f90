// gameSetup_test.cpp -- the settings record: switch log lines, minimap snapshot, restore and upload
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/cGameSetup.h"
#include "support/glContext.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(GameSetup, InitLogsTheSevenLineBlockAndSwitchesEverythingOn)
{
    ASSERT_TRUE(testgl::available());
    cGameSetup setup;
    CaptureStdout();
    setup.init();
    EXPECT_EQ(GetCapturedStdout(),
              "cGameSetup:\n"
              " Life meters = 1\n"
              " Mini map = 1\n"
              " Dynamic shadows = 1\n"
              " Day cycle = 1\n"
              " FOV = 1\n"
              " LOD = 1\n");
    EXPECT_TRUE(setup.m_lifeMeters);
    EXPECT_TRUE(setup.m_miniMap);
    EXPECT_TRUE(setup.m_dynamicShadows);
    EXPECT_TRUE(setup.m_dayCycle);
    EXPECT_TRUE(setup.m_fov);
    EXPECT_TRUE(setup.m_autoLod);
    ASSERT_NE(setup.m_miniMapTexture, 0u);
    EXPECT_TRUE(glIsTexture(setup.m_miniMapTexture));
    // Every parameter is checked against a value other than OpenGL's default.
    glBindTexture(GL_TEXTURE_2D, setup.m_miniMapTexture);
    const struct {
        GLenum name;
        GLint value;
        const char* what;
    } params[] = {{GL_TEXTURE_WRAP_S, GL_CLAMP, "wrap s"},
                  {GL_TEXTURE_WRAP_T, GL_CLAMP, "wrap t"},
                  {GL_TEXTURE_MIN_FILTER, GL_NEAREST, "minification"},
                  {GL_TEXTURE_MAG_FILTER, GL_NEAREST, "magnification"}};
    for (const auto& p : params) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.value) << p.what;
    }
}

TEST(GameSetup, SwitchesStartOffUntilInit)
{
    cGameSetup setup;
    EXPECT_FALSE(setup.m_lifeMeters || setup.m_miniMap || setup.m_dynamicShadows ||
                 setup.m_dayCycle || setup.m_fov || setup.m_autoLod);
    EXPECT_EQ(setup.m_miniMapTexture, 0u);
    EXPECT_EQ(setup.m_camera, nullptr);
    EXPECT_EQ(setup.m_winW, nullptr);
}

TEST(GameSetup, EachSetterStoresAndLogsItsValue)
{
    struct Case {
        void (cGameSetup::*set)(bool);
        bool cGameSetup::*field;
        const char* label;
    };
    const Case cases[] = {
        {&cGameSetup::setLifeMeters, &cGameSetup::m_lifeMeters, "Life meters = "},
        {&cGameSetup::setMiniMap, &cGameSetup::m_miniMap, "Mini map = "},
        {&cGameSetup::setDynamicShadows, &cGameSetup::m_dynamicShadows, "Dynamic shadows = "},
        {&cGameSetup::setDayCycle, &cGameSetup::m_dayCycle, "Day cycle = "},
        {&cGameSetup::setFov, &cGameSetup::m_fov, "FOV = "},
        {&cGameSetup::setAutoLod, &cGameSetup::m_autoLod, "LOD = "},
    };
    for (const Case& c : cases) {
        cGameSetup setup;
        CaptureStdout();
        (setup.*c.set)(true);
        EXPECT_TRUE(setup.*c.field);
        (setup.*c.set)(false);
        EXPECT_FALSE(setup.*c.field);
        (setup.*c.set)(true);
        EXPECT_EQ(GetCapturedStdout(),
                  std::string(c.label) + "1\n" + c.label + "0\n" + c.label + "1\n");
    }
}

TEST(GameSetup, InitTurnsEverySwitchBackOn)
{
    ASSERT_TRUE(testgl::available());
    cGameSetup setup;
    CaptureStdout();
    setup.init();
    setup.setDynamicShadows(false);
    setup.setFov(false);
    setup.init();
    GetCapturedStdout();
    EXPECT_TRUE(setup.m_dynamicShadows);
    EXPECT_TRUE(setup.m_fov);
    EXPECT_TRUE(glIsTexture(setup.m_miniMapTexture));
}

// A work image with a distinct colour per pixel.
void paintPattern(cImage& image, int w, int h)
{
    image.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 23),
                           static_cast<uint8_t>(x * y), 255);
}

bool samePixels(const cImage& a, const cImage& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           std::memcmp(a.getData(), b.getData(),
                       sizeof(cPixel) * static_cast<size_t>(a.getWidth()) * a.getHeight()) == 0;
}

TEST(GameSetup, RestoreMapErasesMarksAndBlursTheSnapshot)
{
    cGameSetup setup;
    paintPattern(setup.m_workImage, 7, 5);
    setup.snapshotMap();
    cImage expected;
    paintPattern(expected, 7, 5);
    EXPECT_TRUE(samePixels(setup.m_baseImage, expected));

    // A 4 x 4 map, black but for red 160 at (1, 1) and green 80 at (2, 2). Blurred by hand: each
    // of the four interior pixels takes an eighth of the impulses among its neighbours.
    setup.m_workImage.create(4, 4);
    setup.m_workImage.setPixel(1, 1, 160, 0, 0, 255);
    setup.m_workImage.setPixel(2, 2, 0, 80, 0, 255);
    setup.snapshotMap();
    expected.create(4, 4);
    expected.setPixel(1, 1, 0, 10, 0, 255);
    expected.setPixel(2, 1, 20, 10, 0, 255);
    expected.setPixel(1, 2, 20, 10, 0, 255);
    expected.setPixel(2, 2, 20, 0, 0, 255);

    // A unit's marks painted into the working copy disappear again.
    setup.m_workImage.setPixel(2, 1, 255, 255, 0, 255);
    setup.m_workImage.setPixel(0, 3, 255, 255, 0, 255);
    setup.restoreMap();
    EXPECT_TRUE(samePixels(setup.m_workImage, expected));
    // The snapshot itself is untouched, so the next frame restores the same picture.
    setup.restoreMap();
    EXPECT_TRUE(samePixels(setup.m_workImage, expected));
}

// The blurred snapshot is kept between frames: a new snapshot of the same size (a level started
// again on another map of that size) must be blurred afresh, and every restore must give the
// blur of the latest snapshot, however many restores come between.
TEST(GameSetup, RestoreMapBlursTheLatestSnapshotOfTheSameSize)
{
    cGameSetup setup;
    auto paint = [](cImage& picture, int round) {
        picture.create(6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                picture.setPixel(x, y, static_cast<uint8_t>(40 * round + 8 * x), 200,
                                 static_cast<uint8_t>(16 * y + round), 255);
    };
    for (int round = 0; round < 3; ++round) {
        paint(setup.m_workImage, round);
        setup.snapshotMap();
        cImage expected;
        paint(expected, round);
        expected.blur();
        for (int frame = 0; frame < 2; ++frame) {
            setup.m_workImage.setPixel(3, 2, 255, 255, 0, 255);  // a unit's mark
            setup.restoreMap();
            EXPECT_TRUE(samePixels(setup.m_workImage, expected)) << round << ", frame " << frame;
        }
    }
}

TEST(GameSetup, RestoreMapNeverRunsPastAPictureOfAnotherSize)
{
    cGameSetup setup;
    paintPattern(setup.m_workImage, 3, 2);
    setup.snapshotMap();
    paintPattern(setup.m_workImage, 40, 30);  // a larger working copy than the snapshot
    setup.restoreMap();
    // A 3 x 2 picture has no interior pixel: the blur leaves it as it is.
    cImage expected;
    paintPattern(expected, 3, 2);
    EXPECT_TRUE(samePixels(setup.m_workImage, expected));
}

struct UploadCase {
    int w, h;
};

class GameSetupUpload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(GameSetupUpload, MiniMapTextureIsAlways64By64)
{
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    cGameSetup setup;
    CaptureStdout();
    setup.init();
    GetCapturedStdout();
    paintPattern(setup.m_workImage, GetParam().w, GetParam().h);
    setup.m_workImage.setPixel(0, 0, 10, 20, 30, 255);
    setup.uploadMiniMap();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glBindTexture(GL_TEXTURE_2D, setup.m_miniMapTexture);
    GLint w = 0, h = 0, mode = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(mode, GL_MODULATE);
    std::vector<unsigned char> texels(64 * 64 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 10);
    EXPECT_EQ(texels[1], 20);
    EXPECT_EQ(texels[2], 30);
    EXPECT_EQ(texels[3], 255);  // stored as RGB: alpha reads back opaque
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameSetupUpload,
                         ::testing::Values(UploadCase{1, 1}, UploadCase{5, 3}, UploadCase{64, 64},
                                           UploadCase{200, 90}, UploadCase{1, 300}));

// After the first upload only the texels are replaced: each frame's picture must still reach the
// texture, which stays 64 x 64, also after init made a new texture for the next level.
TEST(GameSetup, EveryUploadReachesTheTexture)
{
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    cGameSetup setup;
    for (int level = 0; level < 2; ++level) {
        CaptureStdout();
        setup.init();
        GetCapturedStdout();
        for (int frame = 0; frame < 3; ++frame) {
            paintPattern(setup.m_workImage, 20 + level, 30);
            const uint8_t mark = static_cast<uint8_t>(60 * frame + 10 * level + 5);
            setup.m_workImage.setPixel(0, 0, mark, 0, 255 - mark, 255);
            setup.uploadMiniMap();
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            glBindTexture(GL_TEXTURE_2D, setup.m_miniMapTexture);
            GLint w = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            EXPECT_EQ(w, 64);
            std::vector<unsigned char> texels(64 * 64 * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            EXPECT_EQ(texels[0], mark) << level << ", frame " << frame;
            EXPECT_EQ(texels[2], 255 - mark) << level << ", frame " << frame;
        }
    }
}

TEST(GameSetup, UploadWithoutAPictureDoesNothing)
{
    ASSERT_TRUE(testgl::available());
    cGameSetup setup;
    setup.m_workImage.clear();
    setup.m_baseImage.clear();
    setup.uploadMiniMap();
    setup.restoreMap();  // no snapshot either
    EXPECT_EQ(setup.m_workImage.getData(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
