// The programs that stand in for the fixed-function pipeline, and the copy program.

#include "platform/gpu/GlPrograms.h"

#include <iterator>
#include <string>
#include <tuple>

namespace platform::gpu {
namespace {

// One program stands in for the fixed-function pipeline the renderer uses: pre-transformed or
// transformed positions, the vertex colour, one texture stage, the alpha test. Its vertex shader
// comes in four kinds. Only point lists write a point size, since a software rasteriser carries
// every output of the shader for every vertex, and lines and triangles read none of it; and
// pre-transformed positions have a shader of their own, since the rasteriser would run both
// sides of a branch on a uniform for every vertex.
const char* const kVertexHead = "#version 330 core\n";
const char* const kPointListDefine = "#define POINT_LIST\n";
const char* const kPreTransformedDefine = "#define PRE_TRANSFORMED\n";
const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
layout(location = 3) in float aPointSize;
uniform mat4 uWvp;
uniform vec4 uViewport;    // x, y, width, height in pixels
uniform vec2 uPointRange;  // min, max point size
uniform vec2 uFlipY;       // y factor and nudge: (1, 0) top-row-first targets, (-1, n) the window
out vec4 vColor;
out vec2 vTex;
void main() {
#ifdef PRE_TRANSFORMED
    // Screen pixels with centres on whole coordinates; rhw gives perspective-correct
    // interpolation.
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    vec2 ndc = (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc, aPos.z * 2.0 - 1.0, 1.0) * w;
#else
    // Clip space with y up and depth 0..w; targets are stored top row first, so y flips,
    // and the half-pixel shift puts pixel centres on whole coordinates.
    vec4 c = uWvp * vec4(aPos.xyz, 1.0);
    gl_Position = vec4(c.x + c.w / uViewport.z, -c.y + c.w / uViewport.w, 2.0 * c.z - c.w, c.w);
#endif
    // In the window, rows run the other way, so a pixel centre exactly on an edge would fall to
    // the other side of it; the nudge (a fraction of a pixel up) keeps the top-left rule.
    gl_Position.y = gl_Position.y * uFlipY.x + uFlipY.y * gl_Position.w;
    vColor = aColor;
    vTex = aTex;
#ifdef POINT_LIST
    gl_PointSize = clamp(aPointSize, uPointRange.x, uPointRange.y);
#endif
}
)";

// The stage set-up either as uniforms (the general program) or as constants of a program made
// for one set-up: the software rasteriser runs every branch of the general program per
// fragment, the compiler folds a specialised one down to the few operations it needs.
const char* const kFragmentStageUniforms = R"(
uniform int uHasTexture;
uniform int uPointSprite;
uniform int uColorOp, uColorArg1, uColorArg2, uAlphaOp, uAlphaArg1, uAlphaArg2;
uniform int uAlphaTest, uAlphaFunc;
)";
// A texture over the whole viewport as one rectangle, its texture coordinates given at the
// viewport's corners: a software rasteriser copies a rectangle for less than a triangle that
// covers it.
const char* const kCopyVertexShader = R"(#version 330 core
uniform vec4 uCorners;  // texture coordinates at the lower left (xy) and upper right (zw)
out vec2 vTex;
void main() {
    vec2 c = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vTex = mix(uCorners.xy, uCorners.zw, c);
    gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kCopyFragmentShader = R"(#version 330 core
uniform sampler2D uSource;
in vec2 vTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uSource, vTex);
}
)";

const char* const kFragmentHead = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
uniform sampler2D uTex;
uniform vec4 uTFactor;
uniform float uAlphaRef;
out vec4 fragColor;
)";
const char* const kFragmentShader = R"(
vec4 Arg(int a, vec4 tex, vec4 diff) {
    int s = a & 15;
    vec4 v = s == 2 ? tex : (s == 3 ? uTFactor : diff);
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}
vec4 Op(int op, vec4 a1, vec4 a2, vec4 cur) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(a1 * a2 * 2.0, 0.0, 1.0);
    if (op == 6) return clamp(a1 * a2 * 4.0, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
    return cur;
}
bool Compare(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main() {
    vec2 uv = uPointSprite != 0 ? gl_PointCoord : vTex;
    vec4 tex = uHasTexture != 0 ? texture(uTex, uv) : vec4(1.0);
    vec4 diff = vColor;
    vec3 rgb = Op(uColorOp, Arg(uColorArg1, tex, diff), Arg(uColorArg2, tex, diff), diff).rgb;
    float a = Op(uAlphaOp, Arg(uAlphaArg1, tex, diff), Arg(uAlphaArg2, tex, diff), diff).a;
    if (uAlphaTest != 0 && !Compare(uAlphaFunc, floor(a * 255.0 + 0.5), uAlphaRef)) discard;
    fragColor = vec4(rgb, a);
}
)";

// A program of the two shaders, which stay the caller's; 0 when it does not link.
GLuint LinkShaders(GLuint vs, GLuint fs) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    glDeleteProgram(program);
    return 0;
}

GLuint CompileShader(GLenum type, const char* const* src, GLsizei parts) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, parts, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool ShaderPrograms::Make() {
    for (uint32_t kind = 0; kind < kVertexKinds; ++kind) {
        const char* parts[4] = {kVertexHead, kind & kVertexPoints ? kPointListDefine : "",
                                kind & kVertexPreTransformed ? kPreTransformedDefine : "", kVertexShader};
        vertexShaders_[kind] = CompileShader(GL_VERTEX_SHADER, parts, 4);
        if (!vertexShaders_[kind] || !Link(kFragmentStageUniforms, kind, general_[kind])) return false;
    }
    current_ = &general_[0];
    glUseProgram(general_[0].program);
    return true;
}

void ShaderPrograms::Delete() {
    if (copyProgram_) glDeleteProgram(copyProgram_);
    if (copyVao_) glDeleteVertexArrays(1, &copyVao_);
    for (auto& [key, p] : specialized_)
        if (p.program) glDeleteProgram(p.program);
    for (const Program& p : general_)
        if (p.program) glDeleteProgram(p.program);
    for (const GLuint vs : vertexShaders_)
        if (vs) glDeleteShader(vs);
}

const ShaderPrograms::Program& ShaderPrograms::Use(const StageKey& key, uint32_t kind) {
    const Program& program = For(key, kind);
    if (&program != current_) {
        glUseProgram(program.program);
        current_ = &program;
    }
    return program;
}

bool ShaderPrograms::UseCopy(const float corners[4]) {
    if (!MakeCopy()) return false;
    glUseProgram(copyProgram_);
    current_ = nullptr;
    glUniform4f(copyCorners_, corners[0], corners[1], corners[2], corners[3]);
    glBindVertexArray(copyVao_);
    return true;
}

bool ShaderPrograms::Link(const std::string& stage, uint32_t kind, Program& out) {
    const char* parts[3] = {kFragmentHead, stage.c_str(), kFragmentShader};
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, parts, 3);
    if (!fs) return false;
    const GLuint program = LinkShaders(vertexShaders_[kind], fs);
    glDeleteShader(fs);
    if (!program) return false;
    glUseProgram(program);
    auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
    out.program = program;
    Uniforms& u = out.u;
    // clang-format off
    u = Uniforms{loc("uWvp"), loc("uViewport"), loc("uPointRange"),
                 loc("uPointSprite"), loc("uColorOp"), loc("uColorArg1"), loc("uColorArg2"),
                 loc("uAlphaOp"), loc("uAlphaArg1"), loc("uAlphaArg2"), loc("uHasTexture"),
                 loc("uTex"), loc("uTFactor"), loc("uAlphaTest"), loc("uAlphaFunc"),
                 loc("uAlphaRef"), loc("uFlipY")};
    // clang-format on
    glUniform1i(u.sampler, 0);
    if (current_) glUseProgram(current_->program);
    return true;
}

const ShaderPrograms::Program& ShaderPrograms::For(const StageKey& key, uint32_t kind) {
    const Program& general = general_[kind];
    uint64_t packed = 0;
    for (uint32_t v : key.values) packed = packed << 6 | (v & 0x3F);
    packed |= uint64_t(kind) << 60;
    for (uint32_t v : key.values)
        if (v > 0x3F) return general;  // outside the packing: the general program handles it
    const auto it = specialized_.find(packed);
    if (it != specialized_.end()) return it->second.program ? it->second : general;
    if (specialized_.size() >= kMaxSpecialized) return general;
    static const char* const kNames[] = {"uHasTexture", "uPointSprite", "uColorOp",   "uColorArg1",
                                         "uColorArg2",  "uAlphaOp",     "uAlphaArg1", "uAlphaArg2",
                                         "uAlphaTest",  "uAlphaFunc"};
    static_assert(std::size(kNames) == std::tuple_size_v<decltype(key.values)>);
    std::string stage = "\n";
    for (size_t i = 0; i < key.values.size(); ++i)
        stage += "const int " + std::string(kNames[i]) + " = " + std::to_string(key.values[i]) + ";\n";
    Program& p = specialized_[packed];
    return Link(stage, kind, p) ? p : general;
}

bool ShaderPrograms::MakeCopy() {
    if (copyProgram_ || copyFailed_) return copyProgram_ != 0;
    copyFailed_ = true;
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, &kCopyVertexShader, 1);
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, &kCopyFragmentShader, 1);
    if (const GLuint program = vs && fs ? LinkShaders(vs, fs) : 0) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "uSource"), 0);
        copyCorners_ = glGetUniformLocation(program, "uCorners");
        current_ = nullptr;
        glGenVertexArrays(1, &copyVao_);
        copyProgram_ = program;
        copyFailed_ = false;
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return copyProgram_ != 0;
}

}  // namespace platform::gpu
