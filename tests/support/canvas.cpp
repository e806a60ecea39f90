// canvas.cpp -- framebuffer objects through the EXT entry points that Mesa offers
#include "support/canvas.h"

#include <GL/freeglut.h>
#include <GL/glext.h>

#include "support/glContext.h"

#include <vector>

namespace testgl {
namespace {

// Function pointers for the EXT framebuffer calls, each looked up by name through freeglut, since
// these entry points are reached only through the process-address lookup in this code.
struct FboEntryPoints {
    PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEREXTPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSEXTPROC deleteRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkStatus = nullptr;

    bool load()
    {
        // checkStatus doubles as the loaded flag: it is set only after all nine lookups succeed,
        // so a successful load is done once and a failed one is tried again on the next call.
        if (checkStatus)
            return true;
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSEXTPROC>(
            glutGetProcAddress("glGenFramebuffersEXT"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(
            glutGetProcAddress("glBindFramebufferEXT"));
        deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSEXTPROC>(
            glutGetProcAddress("glDeleteFramebuffersEXT"));
        genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSEXTPROC>(
            glutGetProcAddress("glGenRenderbuffersEXT"));
        bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFEREXTPROC>(
            glutGetProcAddress("glBindRenderbufferEXT"));
        deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSEXTPROC>(
            glutGetProcAddress("glDeleteRenderbuffersEXT"));
        renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEEXTPROC>(
            glutGetProcAddress("glRenderbufferStorageEXT"));
        framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC>(
            glutGetProcAddress("glFramebufferRenderbufferEXT"));
        // Kept in a local until every other pointer is checked, so that checkStatus stays null,
        // and load() keeps answering false, when any lookup fails.
        PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC check = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>(
            glutGetProcAddress("glCheckFramebufferStatusEXT"));
        if (!genFramebuffers || !bindFramebuffer || !deleteFramebuffers || !genRenderbuffers ||
            !bindRenderbuffer || !deleteRenderbuffers || !renderbufferStorage ||
            !framebufferRenderbuffer || !check)
            return false;
        checkStatus = check;
        return true;
    }
};

// One set of entry points shared by every Canvas in the process.
FboEntryPoints g_fbo;

}  // namespace

Canvas::Canvas(int w, int h) : m_width(w), m_height(h)
{
    // Without a context or the EXT calls, m_framebuffer stays 0 and m_ok false, so ok() reports it
    // and the destructor does nothing.
    if (!available() || !g_fbo.load())
        return;
    g_fbo.genFramebuffers(1, &m_framebuffer);
    g_fbo.bindFramebuffer(GL_FRAMEBUFFER_EXT, m_framebuffer);
    g_fbo.genRenderbuffers(1, &m_colour);
    g_fbo.bindRenderbuffer(GL_RENDERBUFFER_EXT, m_colour);
    g_fbo.renderbufferStorage(GL_RENDERBUFFER_EXT, GL_RGBA8, w, h);
    g_fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                  GL_RENDERBUFFER_EXT, m_colour);
    // One packed renderbuffer, 24 depth bits and 8 stencil bits, serves as both the depth and the
    // stencil attachment below.
    g_fbo.genRenderbuffers(1, &m_depthStencil);
    g_fbo.bindRenderbuffer(GL_RENDERBUFFER_EXT, m_depthStencil);
    g_fbo.renderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
    g_fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                  GL_RENDERBUFFER_EXT, m_depthStencil);
    g_fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                  GL_RENDERBUFFER_EXT, m_depthStencil);
    // Drawing and glReadPixels go to the canvas's colour attachment instead of the window's back
    // buffer, for as long as the canvas lives.
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    // The framebuffer stays bound even when incomplete; only ok() tells the test.
    m_ok = g_fbo.checkStatus(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glViewport(0, 0, w, h);
}

Canvas::~Canvas()
{
    if (!m_framebuffer)
        return;
    // Binding 0 first makes the window's own buffers current again before the objects are deleted.
    g_fbo.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    g_fbo.deleteRenderbuffers(1, &m_colour);
    g_fbo.deleteRenderbuffers(1, &m_depthStencil);
    g_fbo.deleteFramebuffers(1, &m_framebuffer);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // Back to the hidden test window's size, matching what resetState sets.
    glViewport(0, 0, kWidth, kHeight);
}

// Turns the top-left box into GL's bottom-left rows: with windowHeight 600, y0 10 and y1 20 the
// read starts at row 580 and spans 10 rows; the rows arrive bottom first, which a count does not
// care about.
int countPixels(int x0, int y0, int x1, int y1, int windowHeight,
                const std::function<bool(const Rgba&)>& test)
{
    // An empty or inverted box reads nothing and counts 0.
    if (x1 <= x0 || y1 <= y0)
        return 0;
    std::vector<Rgba> pixels(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0));
    // Tightly packed rows, so the returned bytes line up with the vector's elements whatever the
    // box width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, windowHeight - y1, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    int n = 0;
    for (const Rgba& p : pixels)
        n += test(p) ? 1 : 0;
    return n;
}

}  // namespace testgl
