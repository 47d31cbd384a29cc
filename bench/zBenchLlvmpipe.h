// ============================================================================
//  zBenchLlvmpipe.h - Mesa's software OpenGL (llvmpipe) as a speed peer
//
//  Loaded at run time through EGL, surfaceless (the build needs none of it):
//  zCLlvmpipe opens a context and resolves the few GL entry points the
//  peers use; Target makes a 5-6-5 frame-buffer object with a 16-bit depth
//  buffer, Texture565 a mip-mapped 5-6-5 texture. zBenchInChild runs a
//  measurement in a child process with LP_NUM_THREADS set, so each run
//  reads it afresh, and hands its plain result back through a pipe.
// ============================================================================
#pragma once

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Only the few EGL and GL names used here, with their standard values.
namespace gl {
// EGL's handles are opaque pointers, so void* stands in for its display type without the EGL
// headers.
typedef void* Display;
typedef unsigned int Enum;
constexpr int kEglPlatformSurfaceless = 0x31DD, kEglOpenGlApi = 0x30A2, kEglNone = 0x3038;
constexpr Enum kFramebuffer = 0x8D40, kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0,
               kDepthAttachment = 0x8D00, kFramebufferComplete = 0x8CD5, kRgb565 = 0x8D62,
               kDepthComponent16 = 0x81A5, kTexture2D = 0x0DE1, kRgb = 0x1907, kUnsignedShort565 = 0x8363,
               kMinFilter = 0x2801, kMagFilter = 0x2800, kLinear = 0x2601, kLinearMipmapNearest = 0x2701,
               kWrapS = 0x2802, kWrapT = 0x2803, kRepeat = 0x2901, kLodBias = 0x8501, kTextureEnv = 0x2300,
               kTextureEnvMode = 0x2200, kModulate = 0x2100, kDepthTest = 0x0B71, kLess = 0x0201,
               kBlend = 0x0BE2, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303, kFog = 0x0B60,
               kFogMode = 0x0B65, kFogStart = 0x0B63, kFogEnd = 0x0B64, kFogColor = 0x0B66,
               kFogCoordSrc = 0x8450, kFogCoord = 0x8451, kColorBufferBit = 0x4000, kDepthBufferBit = 0x0100,
               kTriangleFan = 0x0006, kRenderer = 0x1F01, kSamplesPassed = 0x8914, kQueryResult = 0x8866,
               kDither = 0x0BD0, kPrimitivesGenerated = 0x8C87;
} // namespace gl

// Holds GL as a table of function pointers that Open fills. Open has to succeed before the other
// methods are called, and the calls go to the context current on the calling thread, so use the
// object on the thread that opened it.
class zCLlvmpipe {
public:
    // false with the reason in why when EGL or OpenGL cannot be had
    bool Open(std::string& why)
    {
        // The handle is not closed after a success: the function pointers point into the library
        // and need it loaded. RTLD_LOCAL keeps its symbols from being used to resolve those of
        // libraries loaded later.
        void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!egl) {
            why = "libEGL.so.1 not found";
            return false;
        }
        // The one symbol taken with dlsym; the EGL and GL functions after it are asked for through
        // this pointer.
        getProc = (void* (*)(const char*))dlsym(egl, "eglGetProcAddress");
        if (!getProc) {
            why = "eglGetProcAddress missing";
            return false;
        }
        auto platformDisplay = (gl::Display(*)(int, void*, const intptr_t*))getProc("eglGetPlatformDisplay");
        auto initialize = (int (*)(gl::Display, int*, int*))getProc("eglInitialize");
        auto bindApi = (int (*)(int))getProc("eglBindAPI");
        auto createContext = (void* (*)(gl::Display, void*, void*, const int*))getProc("eglCreateContext");
        auto makeCurrent = (int (*)(gl::Display, void*, void*, void*))getProc("eglMakeCurrent");
        if (!platformDisplay || !initialize || !bindApi || !createContext || !makeCurrent) {
            why = "EGL 1.5 entry points missing";
            return false;
        }
        // The order matters: a display must be initialised before a context is made on it, and the
        // API bound at that moment decides the context's kind. Without the bind EGL would make an
        // OpenGL ES context, which lacks glBegin and the fixed-function calls used here.
        gl::Display dpy = platformDisplay(gl::kEglPlatformSurfaceless, nullptr, nullptr);
        int major = 0, minor = 0;
        if (!dpy || !initialize(dpy, &major, &minor) || !bindApi(gl::kEglOpenGlApi)) {
            why = "no surfaceless EGL display";
            return false;
        }
        // An empty attribute list asks for no version or profile, which leaves the old
        // immediate-mode calls available.
        const int attribs[] = {gl::kEglNone};
        void* ctx = createContext(dpy, nullptr, nullptr, attribs);
        // Made current with neither a draw nor a read surface, so there is no default frame
        // buffer; Target has to supply one before anything is drawn.
        if (!ctx || !makeCurrent(dpy, nullptr, nullptr, ctx)) {
            why = "no OpenGL context";
            return false;
        }
        return Resolve(why);
    }

    // Needs the current context that Open leaves; glGetString gives null without one, which
    // OpenNamed turns into "?".
    const char* Renderer() { return (const char*)getString(gl::kRenderer); }

    // Open, leaving the renderer string, or the reason there is none, in name.
    bool OpenNamed(char* name, size_t size)
    {
        std::string why;
        const bool open = Open(why);
        // snprintf cuts a long text to fit size and still ends it with a zero.
        std::snprintf(name, size, "%s", open ? (Renderer() ? Renderer() : "?") : why.c_str());
        return open;
    }

    // A w x h 5-6-5 frame-buffer object with a 16-bit depth buffer, bound.
    void Target(int w, int h)
    {
        // The names are locals and are not kept, so each call makes new objects that live as long
        // as the context does.
        unsigned fbo = 0, rb[2] = {0, 0};
        genFramebuffers(1, &fbo);
        bindFramebuffer(gl::kFramebuffer, fbo);
        genRenderbuffers(2, rb);
        bindRenderbuffer(gl::kRenderbuffer, rb[0]);
        renderbufferStorage(gl::kRenderbuffer, gl::kRgb565, w, h);
        framebufferRenderbuffer(gl::kFramebuffer, gl::kColorAttachment0, gl::kRenderbuffer, rb[0]);
        // Storage goes to whichever renderbuffer is bound, so the depth buffer has to be bound
        // before its own storage call, or the colour buffer would be redefined.
        bindRenderbuffer(gl::kRenderbuffer, rb[1]);
        renderbufferStorage(gl::kRenderbuffer, gl::kDepthComponent16, w, h);
        framebufferRenderbuffer(gl::kFramebuffer, gl::kDepthAttachment, gl::kRenderbuffer, rb[1]);
        // The outcome is left in `complete` instead of being returned; callers look there before
        // they trust what is drawn.
        complete = checkFramebufferStatus(gl::kFramebuffer) == gl::kFramebufferComplete;
        // A context without a surface has no window size to take its viewport from, so it is set
        // here to cover the whole target.
        viewport(0, 0, w, h);
    }

    // A square 5-6-5 texture, bound: levels from side x side down to 1 x 1, one after another.
    void Texture565(const uint16_t* levels, int side)
    {
        // The texture stays bound on return, which TexturedDepthTested relies on when it sets the
        // sampling.
        unsigned tex = 0;
        genTextures(1, &tex);
        bindTexture(gl::kTexture2D, tex);
        size_t at = 0;
        // Side 4 uploads 4 x 4, 2 x 2 and 1 x 1 from texel offsets 0, 16 and 20, so `levels` must
        // hold 21 texels; 1 / 2 is 0 and ends the loop. The side should be a power of two. GL's
        // default four-byte row alignment then needs no padding, as rows of two or more texels are
        // multiples of four bytes and the last level has a single row.
        for (int level = 0; side >= 1; ++level, side /= 2) {
            texImage2D(gl::kTexture2D, level, (int)gl::kRgb565, side, side, 0, gl::kRgb, gl::kUnsignedShort565,
                       levels + at);
            at += (size_t)side * side;
        }
    }

protected:
    // F is deduced from the field passed in, so the cast takes on the field's own signature; that
    // declaration must match the GL function exactly, since nothing else checks it.
    template <typename F>
    bool Get(F& f, const char* name, std::string& why)
    {
        f = (F)getProc(name);
        if (!f)
            why = std::string(name) + " missing";
        return f != nullptr;
    }

    bool Resolve(std::string& why)
    {
        // The && chain stops at the first missing name, so `why` tells that one and the fields
        // after it stay null. A new entry point needs both a field below and a Get here.
        return Get(getString, "glGetString", why) && Get(genFramebuffers, "glGenFramebuffers", why) &&
               Get(bindFramebuffer, "glBindFramebuffer", why) && Get(genRenderbuffers, "glGenRenderbuffers", why) &&
               Get(bindRenderbuffer, "glBindRenderbuffer", why) &&
               Get(renderbufferStorage, "glRenderbufferStorage", why) &&
               Get(framebufferRenderbuffer, "glFramebufferRenderbuffer", why) &&
               Get(checkFramebufferStatus, "glCheckFramebufferStatus", why) && Get(viewport, "glViewport", why) &&
               Get(genTextures, "glGenTextures", why) && Get(bindTexture, "glBindTexture", why) &&
               Get(texImage2D, "glTexImage2D", why) && Get(texParameteri, "glTexParameteri", why) &&
               Get(texParameterf, "glTexParameterf", why) && Get(texEnvi, "glTexEnvi", why) &&
               Get(enable, "glEnable", why) && Get(depthFunc, "glDepthFunc", why) &&
               Get(blendFunc, "glBlendFunc", why) && Get(fogi, "glFogi", why) && Get(fogf, "glFogf", why) &&
               Get(fogfv, "glFogfv", why) && Get(clearColor, "glClearColor", why) &&
               Get(clearDepth, "glClearDepth", why) && Get(clear, "glClear", why) && Get(begin, "glBegin", why) &&
               Get(end, "glEnd", why) && Get(color4f, "glColor4f", why) && Get(texCoord2f, "glTexCoord2f", why) &&
               Get(fogCoordf, "glFogCoordf", why) && Get(vertex4f, "glVertex4f", why) &&
               Get(genQueries, "glGenQueries", why) && Get(beginQuery, "glBeginQuery", why) &&
               Get(endQuery, "glEndQuery", why) && Get(getQueryObjectuiv, "glGetQueryObjectuiv", why) &&
               Get(finish, "glFinish", why);
    }


public:
    // Null until Open gets to them; calling one before that is a call through a null pointer.
    void* (*getProc)(const char*) = nullptr;
    const unsigned char* (*getString)(gl::Enum) = nullptr;
    void (*genFramebuffers)(int, unsigned*) = nullptr;
    void (*bindFramebuffer)(gl::Enum, unsigned) = nullptr;
    void (*genRenderbuffers)(int, unsigned*) = nullptr;
    void (*bindRenderbuffer)(gl::Enum, unsigned) = nullptr;
    void (*renderbufferStorage)(gl::Enum, gl::Enum, int, int) = nullptr;
    void (*framebufferRenderbuffer)(gl::Enum, gl::Enum, gl::Enum, unsigned) = nullptr;
    gl::Enum (*checkFramebufferStatus)(gl::Enum) = nullptr;
    void (*viewport)(int, int, int, int) = nullptr;
    void (*genTextures)(int, unsigned*) = nullptr;
    void (*bindTexture)(gl::Enum, unsigned) = nullptr;
    void (*texImage2D)(gl::Enum, int, int, int, int, int, gl::Enum, gl::Enum, const void*) = nullptr;
    void (*texParameteri)(gl::Enum, gl::Enum, int) = nullptr;
    void (*texParameterf)(gl::Enum, gl::Enum, float) = nullptr;
    void (*texEnvi)(gl::Enum, gl::Enum, int) = nullptr;
    void (*enable)(gl::Enum) = nullptr;
    void (*depthFunc)(gl::Enum) = nullptr;
    void (*blendFunc)(gl::Enum, gl::Enum) = nullptr;
    void (*fogi)(gl::Enum, int) = nullptr;
    void (*fogf)(gl::Enum, float) = nullptr;
    void (*fogfv)(gl::Enum, const float*) = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clearDepth)(double) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*begin)(gl::Enum) = nullptr;
    void (*end)() = nullptr;
    void (*color4f)(float, float, float, float) = nullptr;
    void (*texCoord2f)(float, float) = nullptr;
    void (*fogCoordf)(float) = nullptr;
    void (*vertex4f)(float, float, float, float) = nullptr;
    void (*genQueries)(int, unsigned*) = nullptr;
    void (*beginQuery)(gl::Enum, unsigned) = nullptr;
    void (*endQuery)(gl::Enum) = nullptr;
    void (*getQueryObjectuiv)(unsigned, gl::Enum, unsigned*) = nullptr;
    void (*finish)() = nullptr;
    // The boards' usual sampling and depth: bilinear, nearest mip level
    // (bias 0.5), wrapped, modulated by the vertex colour; depth test "less"; dither.
    void TexturedDepthTested()
    {
        // Texture parameters belong to the bound texture, not to the context, so call this after
        // Texture565 and again for another texture. The enables and the environment mode below are
        // context state and last across textures.
        texParameteri(gl::kTexture2D, gl::kMinFilter, gl::kLinearMipmapNearest);
        texParameteri(gl::kTexture2D, gl::kMagFilter, gl::kLinear);
        texParameteri(gl::kTexture2D, gl::kWrapS, gl::kRepeat);
        texParameteri(gl::kTexture2D, gl::kWrapT, gl::kRepeat);
        texParameterf(gl::kTexture2D, gl::kLodBias, 0.5f);
        enable(gl::kTexture2D);
        texEnvi(gl::kTextureEnv, gl::kTextureEnvMode, gl::kModulate);
        enable(gl::kDepthTest);
        depthFunc(gl::kLess);
        enable(gl::kDither);
    }

    // Stays false until Target has run and GL has accepted its attachments.
    bool complete = false;
};

// Runs `measure` in a child process with LP_NUM_THREADS set and returns its
// result (a plain struct); a value-initialised one when the child fails.
template <class R, class F>
R zBenchInChild(int threads, F measure)
{
    // This zeroed result is what the caller gets when the pipe or the fork fails.
    R r{};
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Set after the fork, so the parent's environment is untouched. `measure` should open its
        // own context, as the child is where the variable has its effect.
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        setenv("EGL_PLATFORM", "surfaceless", 1);
        const R mine = measure();
        // The result crosses as raw bytes, so R must be trivially copyable and hold no pointers:
        // the child's memory is gone once it exits.
        ssize_t written = write(fds[1], &mine, sizeof(mine));
        (void)written;
        // _exit skips the exit handlers and stdio flushing that the child inherited from the
        // parent, which would otherwise run or print twice.
        _exit(0);
    }
    // The parent must close its own write end, or the read below would wait forever when the child
    // dies without writing.
    close(fds[1]);
    if (child > 0) {
        // A short read, or 0 bytes from a child that crashed, resets the whole result, so no
        // half-filled struct gets out.
        if (read(fds[0], &r, sizeof(r)) != (ssize_t)sizeof(r))
            r = R{};
        // Collects the child so that it does not linger as a zombie; its exit status is not looked
        // at, since the byte count has already told success from failure.
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return r;
}
