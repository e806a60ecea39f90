// cBitmapText.cpp -- strings in one of GLUT's bitmap fonts, each glyph kept in a display list
#include "frontend/cBitmapText.h"

#include <GL/freeglut.h>

#include <cstring>

cBitmapText::~cBitmapText()
{
    release();
}

void cBitmapText::release()
{
    if (m_base != 0)
        glDeleteLists(m_base, kCodes);
    m_base = 0;
}

void cBitmapText::draw(const char* text, int x, int y)
{
    if (!text)
        return;
    if (m_base == 0) {
        m_base = glGenLists(kCodes);
        for (int code = 0; m_base != 0 && code < kCodes; ++code) {
            glNewList(m_base + code, GL_COMPILE);
            // Code 0 is no glyph; every list holds one bitmap, so that the driver may draw a
            // whole string of them at once.
            if (code == 0)
                glBitmap(0, 0, 0.0f, 0.0f, 0.0f, 0.0f, nullptr);
            else
                glutBitmapCharacter(m_font, code);
            glEndList();
        }
    }
    glRasterPos2i(x, y);
    if (m_base == 0) {
        for (const char* c = text; *c; ++c)
            glutBitmapCharacter(m_font, static_cast<unsigned char>(*c));
        return;
    }
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    glListBase(m_base);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glListBase(static_cast<GLuint>(base));
}
