// The OpenGL 3.3 core entry points the backend uses, loaded through SDL once a context exists.
#pragma once

#include <GL/glcorearb.h>

// Names each OpenGL entry point once, paired with its function-pointer type, so that one list
// drives several expansions. X is a macro taking (type, name): here it makes the extern
// declarations, and GL_Functions.cpp passes its own macros to define the pointers as null and then
// to look each one up by its name. The list and the three expansions therefore cannot drift apart.
// Load_GL_Functions must run with a context current before a pointer is called, because until then
// it is null. A new entry point needs one line here, with a backslash as the last character of
// every line but the final one.
#define JQZ_GL_FUNCTIONS(X) \
    X(PFNGLGETSTRINGPROC, glGetString) \
    X(PFNGLGETSTRINGIPROC, glGetStringi) \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv) \
    X(PFNGLGETERRORPROC, glGetError) \
    X(PFNGLENABLEPROC, glEnable) \
    X(PFNGLDISABLEPROC, glDisable) \
    X(PFNGLVIEWPORTPROC, glViewport) \
    X(PFNGLDEPTHRANGEPROC, glDepthRange) \
    X(PFNGLSCISSORPROC, glScissor) \
    X(PFNGLCLEARCOLORPROC, glClearColor) \
    X(PFNGLCLEARDEPTHPROC, glClearDepth) \
    X(PFNGLCLEARSTENCILPROC, glClearStencil) \
    X(PFNGLCLEARPROC, glClear) \
    X(PFNGLCOLORMASKPROC, glColorMask) \
    X(PFNGLCOLORMASKIPROC, glColorMaski) \
    X(PFNGLDEPTHMASKPROC, glDepthMask) \
    X(PFNGLSTENCILMASKPROC, glStencilMask) \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc) \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate) \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate) \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate) \
    X(PFNGLBLENDCOLORPROC, glBlendColor) \
    X(PFNGLCULLFACEPROC, glCullFace) \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode) \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset) \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei) \
    X(PFNGLREADPIXELSPROC, glReadPixels) \
    X(PFNGLFINISHPROC, glFinish) \
    X(PFNGLFENCESYNCPROC, glFenceSync) \
    X(PFNGLDELETESYNCPROC, glDeleteSync) \
    X(PFNGLGETSYNCIVPROC, glGetSynciv) \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync) \
    X(PFNGLPOINTPARAMETERIPROC, glPointParameteri) \
    X(PFNGLGENTEXTURESPROC, glGenTextures) \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures) \
    X(PFNGLBINDTEXTUREPROC, glBindTexture) \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D) \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D) \
    X(PFNGLTEXIMAGE2DMULTISAMPLEPROC, glTexImage2DMultisample) \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D) \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D) \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage) \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, glGetCompressedTexImage) \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri) \
    X(PFNGLTEXPARAMETERIVPROC, glTexParameteriv) \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers) \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers) \
    X(PFNGLBINDSAMPLERPROC, glBindSampler) \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri) \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf) \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv) \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers) \
    X(PFNGLREADBUFFERPROC, glReadBuffer) \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
    X(PFNGLGENBUFFERSPROC, glGenBuffers) \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
    X(PFNGLBINDBUFFERPROC, glBindBuffer) \
    X(PFNGLBUFFERDATAPROC, glBufferData) \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData) \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f) \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays) \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex) \
    X(PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, glDrawElementsInstancedBaseVertex) \
    X(PFNGLCREATESHADERPROC, glCreateShader) \
    X(PFNGLSHADERSOURCEPROC, glShaderSource) \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv) \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
    X(PFNGLDELETESHADERPROC, glDeleteShader) \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
    X(PFNGLATTACHSHADERPROC, glAttachShader) \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog) \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) \
    X(PFNGLGETACTIVEATTRIBPROC, glGetActiveAttrib) \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation) \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
    X(PFNGLUNIFORM1IPROC, glUniform1i) \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv) \
    X(PFNGLUNIFORM2IVPROC, glUniform2iv) \
    X(PFNGLUNIFORM3IVPROC, glUniform3iv) \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv) \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv) \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv) \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv) \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv) \
    X(PFNGLUNIFORM4FPROC, glUniform4f) \
    X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv) \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv) \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
    X(PFNGLUNIFORMMATRIX2X3FVPROC, glUniformMatrix2x3fv) \
    X(PFNGLUNIFORMMATRIX3X2FVPROC, glUniformMatrix3x2fv) \
    X(PFNGLUNIFORMMATRIX2X4FVPROC, glUniformMatrix2x4fv) \
    X(PFNGLUNIFORMMATRIX4X2FVPROC, glUniformMatrix4x2fv) \
    X(PFNGLUNIFORMMATRIX3X4FVPROC, glUniformMatrix3x4fv) \
    X(PFNGLUNIFORMMATRIX4X3FVPROC, glUniformMatrix4x3fv)

namespace JQZ_D3D9 {

// Turns one list entry into a declaration without storage; the single definition of each pointer
// is in GL_Functions.cpp, so this header can be included in many sources without duplicate
// symbols. For the first entry it gives extern PFNGLGETSTRINGPROC glGetString;. The pointers live
// in namespace JQZ_D3D9, so code in that namespace calls glGetString(...) with the usual syntax
// and goes through the loaded pointer.
#define JQZ_GL_DECLARE(type, name) extern type name;
// Expands the whole list at once, which is why no semicolon follows: the helper macro supplies one
// for each entry. The helper is undefined straight afterwards so that it does not leak into the
// files that include this header, while JQZ_GL_FUNCTIONS itself has to stay defined, since
// GL_Functions.cpp expands it twice more. An entry whose type does not match its function would
// still compile here and in the loader, where the address is cast to the listed type, so the pair
// must be checked by eye when a line is added.
JQZ_GL_FUNCTIONS(JQZ_GL_DECLARE)
#undef JQZ_GL_DECLARE

/// Loads every entry point from the current context; false when one is missing.
bool Load_GL_Functions();

} // namespace JQZ_D3D9
