// levelPreview_test.cpp -- the circling landscape view draws ground, water and sky
#include <gtest/gtest.h>

#include "app/cLevelPreview.h"
#include "assets/cImage.h"
#include "assets/cMeshCont.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/glContext.h"
#include "support/testUtil.h"

TEST(LevelPreview, DrawsTheGroundUnderTheSkyAndNothingWithoutALevel)
{
    // The test needs a working GL context; resetState clears GL state left behind by earlier
    // tests.
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    testutil::TempDir dir;
    // A 16 x 16 meadow with a 6 x 6 lake in the middle.
    cImage map(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The lake covers columns and rows 5 to 10: six cells, centred on the 16-cell map.
            const bool lake = x >= 5 && x < 11 && y >= 5 && y < 11;
            // Lake pixels get blue 255 with no green, and meadow pixels get green 200 with no
            // blue, so the checks below compare only those channels.
            map.setPixel(x, y, 0, lake ? 0 : 200, lake ? 255 : 0, 255);
        }
    ASSERT_TRUE(map.saveBmp(dir.file("lake.bmp").c_str()));

    cMeshCont meshes;
    cLevel level(1);
    level.setFileName("lake.bmp", dir.path());
    level.setContext(nullptr, nullptr, &meshes);
    cImage loaded;
    // Seeding fixes the game's random sequence, so any random choices made while loading repeat
    // from run to run.
    gameSrand(3);
    ASSERT_TRUE(level.loadMap(loaded));

    cLevelPreview preview;
    preview.draw(testgl::kWidth, testgl::kHeight);
    const testgl::Rgba empty = testgl::readPixel(testgl::kWidth / 2, testgl::kHeight / 2);
    EXPECT_GT(empty.b, empty.g);  // sky only

    preview.setLevel(&level, nullptr);
    preview.update(16);
    preview.draw(testgl::kWidth, testgl::kHeight);
    const testgl::Rgba centre = testgl::readPixel(testgl::kWidth / 2, testgl::kHeight / 2);
    // readPixel counts y from the bottom, so y 20 lies near the lower edge and kHeight - 2 near
    // the top.
    const testgl::Rgba nearEdge = testgl::readPixel(testgl::kWidth / 2, 20);
    const testgl::Rgba sky = testgl::readPixel(testgl::kWidth / 2, testgl::kHeight - 2);
    EXPECT_GT(centre.b, centre.g) << "the lake sits in the middle";
    EXPECT_GT(nearEdge.g, nearEdge.b) << "meadow in front of the camera";
    EXPECT_GT(sky.b, sky.r) << "sky above the far edge";
    // Starting at GL_TRUE makes the check fail if the query writes nothing; the preview must leave
    // lighting off after drawing.
    GLboolean lighting = GL_TRUE;
    glGetBooleanv(GL_LIGHTING, &lighting);
    EXPECT_FALSE(lighting);
}
