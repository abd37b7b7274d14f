// The WebGL 1 calls that the GL 1.1 layer is built on. The layer defines the
// GL 1.1 entry points itself (glEnable, glBegin, ...), so it reaches the
// browser's WebGL through Emscripten's second name for each of them.
#pragma once

#include "platform/gl.h"

extern "C" {
// Takes GL_TEXTURE0 plus a unit index, not the bare index; later binds and parameters act on that
// unit.
void emscripten_glActiveTexture(GLenum texture);
void emscripten_glAttachShader(GLuint program, GLuint shader);
// A binding takes effect only at the program's next link, so it must come before
// emscripten_glLinkProgram.
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const GLchar* name);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBindFramebuffer(GLenum target, GLuint framebuffer);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glBlendFunc(GLenum source, GLenum destination);
// Only GL_FRAMEBUFFER_COMPLETE means the bound framebuffer can be drawn into.
GLenum emscripten_glCheckFramebufferStatus(GLenum target);
void emscripten_glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
// WebGL takes the clear depth as a float; there is no double form here.
void emscripten_glClearDepthf(GLfloat depth);
void emscripten_glCompileShader(GLuint shader);
GLuint emscripten_glCreateProgram();
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glDeleteBuffers(GLsizei count, const GLuint* buffers);
void emscripten_glDeleteTextures(GLsizei count, const GLuint* textures);
void emscripten_glDepthFunc(GLenum function);
void emscripten_glDepthMask(GLboolean flag);
void emscripten_glDisable(GLenum capability);
void emscripten_glDisableVertexAttribArray(GLuint index);
// WebGL 1 reads indices only from a bound element buffer, so offset is a byte offset into it.
// Without an extension, the index type can be at most GL_UNSIGNED_SHORT.
void emscripten_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset);
void emscripten_glEnable(GLenum capability);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                      GLint level);
void emscripten_glFinish();
void emscripten_glFlush();
void emscripten_glGenBuffers(GLsizei count, GLuint* buffers);
void emscripten_glGenFramebuffers(GLsizei count, GLuint* framebuffers);
void emscripten_glGenTextures(GLsizei count, GLuint* textures);
// Each call returns and clears one pending error; calling it repeatedly until GL_NO_ERROR clears
// them all.
GLenum emscripten_glGetError();
void emscripten_glGetFloatv(GLenum name, GLfloat* values);
void emscripten_glGetIntegerv(GLenum name, GLint* values);
void emscripten_glGetProgramiv(GLuint program, GLenum name, GLint* value);
void emscripten_glGetShaderiv(GLuint shader, GLenum name, GLint* value);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log);
GLint emscripten_glGetUniformLocation(GLuint program, const GLchar* name);
void emscripten_glLineWidth(GLfloat width);
void emscripten_glLinkProgram(GLuint program);
// glu_textures.cpp sets GL_UNPACK_ALIGNMENT to 1 through this for tight rows, then restores the
// layer's value.
void emscripten_glPixelStorei(GLenum name, GLint value);
void emscripten_glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* sources, const GLint* lengths);
// In WebGL 1, internalFormat must equal format. Null pixels allocate a zero-filled level.
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels);
void emscripten_glTexParameteri(GLenum target, GLenum name, GLint value);
// In WebGL 1, format and type must match those the level was created with.
void emscripten_glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                GLenum format, GLenum type, const void* pixels);
void emscripten_glUniform1f(GLint location, GLfloat value);
void emscripten_glUniform1i(GLint location, GLint value);
void emscripten_glUniform2fv(GLint location, GLsizei count, const GLfloat* value);
void emscripten_glUniform3fv(GLint location, GLsizei count, const GLfloat* value);
void emscripten_glUniform4fv(GLint location, GLsizei count, const GLfloat* value);
// WebGL requires transpose to be GL_FALSE, so matrices go in column-major order.
void emscripten_glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void emscripten_glUseProgram(GLuint program);
void emscripten_glVertexAttrib2fv(GLuint index, const GLfloat* value);
void emscripten_glVertexAttrib3fv(GLuint index, const GLfloat* value);
void emscripten_glVertexAttrib4fv(GLuint index, const GLfloat* value);
// WebGL takes no client-side arrays, so offset is a byte offset into the buffer bound to
// GL_ARRAY_BUFFER.
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                      GLsizei stride, const void* offset);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
}
