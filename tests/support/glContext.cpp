// glContext.cpp -- opens a hidden freeglut window with depth and stencil buffers for the tests
#include "support/glContext.h"

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/glExtensions.h"

namespace testgl {
namespace {

bool g_available = false;

// The tests draw on their own; freeglut still insists on a display callback.
void onDisplay() {}

int g_window = 0;

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int argc = 1;
        char name[] = "kobbs_tests";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
        glutInitWindowSize(kWidth, kHeight);
        g_window = glutCreateWindow("kobbs tests");
        glutDisplayFunc(onDisplay);
        glutHideWindow();
        glutMainLoopEvent();
        GLint stencilBits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        ASSERT_GE(stencilBits, 4) << "the shadows need a stencil buffer of at least 4 bits";
        kgl::loadMultitexture();
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        g_available = true;
    }

    // Release the context before exit so the driver's memory is not reported as leaked.
    void TearDown() override
    {
        if (g_window) {
            glutDestroyWindow(g_window);
            glutMainLoopEvent();
            glutExit();
            g_window = 0;
            g_available = false;
        }
    }
};

}  // namespace

bool available()
{
    return g_available;
}

void resetState()
{
    glViewport(0, 0, kWidth, kHeight);
    // Matrices a test left pushed (a game keeps one perspective saved) are dropped.
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        GLint depth = 1;
        glGetIntegerv(mode == GL_PROJECTION ? GL_PROJECTION_STACK_DEPTH : GL_MODELVIEW_STACK_DEPTH,
                      &depth);
        for (; depth > 1; --depth)
            glPopMatrix();
        glLoadIdentity();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
}

Rgba readPixel(int x, int y)
{
    Rgba p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

int readStencil(int x, int y)
{
    GLubyte s = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
}

float readDepth(int x, int y)
{
    GLfloat d = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

}  // namespace testgl

namespace {

// Mesa unloads its driver at exit, after which LeakSanitizer cannot name the driver's own
// allocations to suppress them. Keeping the driver loaded keeps its frames readable.
void pinSoftwareDriver()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri",
                            "/usr/lib64/dri", "/usr/lib/dri"}) {
        const std::string path = std::string(dir) + "/swrast_dri.so";
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE))
            return;
    }
}

}  // namespace

// AddressSanitizer follows the thread-local blocks of loaded libraries by guessing where each
// begins; for one of Mesa's driver libraries the guess can read a bogus size, and the leak check
// at exit then crashes. Without the guess those blocks are still scanned, through the thread's
// own storage that points at them. Options given in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    pinSoftwareDriver();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testgl::GlEnvironment);
    return RUN_ALL_TESTS();
}
