#pragma once
// The programs (GlPrograms.cpp) that stand in for the fixed-function pipeline the renderer uses:
// the general one, which takes the stage set-up from uniforms, and those made for one set-up,
// each for every kind of vertex shader; the program that copies a texture as one rectangle; and
// which of them GL has in use. The context must be current for every call.

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform::gpu {

class ShaderPrograms {
public:
    struct Uniforms {
        GLint wvp, viewport, pointRange, pointSprite;
        GLint colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, hasTexture, sampler;
        GLint tfactor, alphaTest, alphaFunc, alphaRef, flipY;
    };
    struct Program {
        GLuint program = 0;
        Uniforms u{};
    };
    // The stage set-up a fragment program is specialised for: texture present, point sprite,
    // colour op and arguments, alpha op and arguments, alpha test on, alpha function.
    struct StageKey {
        std::array<uint32_t, 10> values;
    };

    ShaderPrograms() = default;
    ShaderPrograms(const ShaderPrograms&) = delete;
    ShaderPrograms& operator=(const ShaderPrograms&) = delete;

    // The vertex shader's kinds: these bits, for point lists and for pre-transformed vertices.
    static constexpr uint32_t kVertexPoints = 1, kVertexPreTransformed = 2, kVertexKinds = 4;

    // Compiles every kind of vertex shader and links a general program for each, the first in
    // use; false when GL cannot.
    bool Make();
    // Deletes all that was made.
    void Delete();
    // The program for the stage set-up, in use: made on first use; the general program where the
    // set-up cannot be made (or too many have been).
    const Program& Use(const StageKey& key, uint32_t kind);
    // The copy program in use, its texture coordinates `corners` at the viewport's lower left and
    // upper right (u, v each) and its vertex array bound; false, with nothing changed, when it
    // cannot be made. The next Use puts a program of its own in use again.
    bool UseCopy(const float corners[4]);

private:
    static constexpr size_t kMaxSpecialized = 64;
    // A program of the vertex shader of `kind` and a fragment shader whose stage set-up is
    // `stage` (uniform declarations or constants); false when it does not compile or link.
    bool Link(const std::string& stage, uint32_t kind, Program& out);
    const Program& For(const StageKey& key, uint32_t kind);
    // The copy program, made on first use; false when it cannot be made.
    bool MakeCopy();

    GLuint vertexShaders_[kVertexKinds] = {};  // by kind
    Program general_[kVertexKinds];            // stage set-up from uniforms; by the vertex shader's kind
    std::unordered_map<uint64_t, Program> specialized_;  // by packed set-up and shader kind; 0 = failed
    const Program* current_ = nullptr;                   // the program in use
    GLuint copyProgram_ = 0, copyVao_ = 0;
    GLint copyCorners_ = -1;
    bool copyFailed_ = false;
};

}  // namespace platform::gpu
