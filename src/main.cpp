// main.cpp -- process entry: opens the game window and runs the frame loop
#include <GL/freeglut.h>

#include <cstdio>
#include <ctime>

#include "platform/gameRandom.h"
#include "platform/glExtensions.h"

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

void onDisplay()
{
    glClearColor(0.1f, 0.2f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glutSwapBuffers();
}

void onKeyboard(unsigned char key, int, int)
{
    if (key == 27)
        glutLeaveMainLoop();
}

}  // namespace

int main(int argc, char** argv)
{
    std::fprintf(stderr, "Running on linux platform.\n");
    gameSrand(static_cast<uint32_t>(std::time(nullptr)));

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutInitWindowPosition(300, 300);
    glutCreateWindow("Kobbs  v.0.0.3.0001");
    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);

    GLint units = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    std::fprintf(stderr, "Running on OpenGL Version: %s\n",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::fprintf(stderr, "Number of Multitexture Units: %d\n", units);
    std::fprintf(stderr, "Stencil buffer bits: %d\n", stencilBits);
    kgl::loadMultitexture();

    glutMainLoop();
    return 0;
}
