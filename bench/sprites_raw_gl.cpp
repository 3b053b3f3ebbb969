// Sprite throughput against the floor: the scene of bench_sprites_peer drawn by our render
// manager and sprite batch, and by a raw OpenGL 3.3 program that does the least such a frame
// needs (one vertex upload and one draw call for every sprite, one shader, one texture), both on
// Mesa's software OpenGL (llvmpipe), frames per second of each from one run of this program.
//
// The raw side runs as a child process of this program (its own window and context), so that
// neither side's GL state touches the other's. It builds the same quads on the CPU as the sprite
// batch does (corners of the unit square through each sprite's matrix), streams them into one
// buffer per frame and draws them with one glDrawElements; frames end with the buffer swap, and
// the timing, like ours, ends with every queued frame finished (glFinish).
//
// Running it: build the release tree (bash scripts/run builds it, into build/release), then
//   build/bench/bench_sprites_raw_gl
// The environment and the variables ZELV_PEER_FRAMES, ZELV_PEER_WARMUP, ZELV_PEER_ROUNDS and
// ZELV_PEER_SIZES are those of bench_sprites_peer. The last line per size reads
// "sprites_N: ours X, raw Y, ratio R" (frames per second, R = X/Y); the line before them says
// where our back buffer lived (in the window only where swaps keep its pixels) and how many
// whole-frame copies each frame made.

#include "SpriteScene.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace ZelvEngine;
using namespace spritescene;

namespace {

// ---- the raw side (child process) ----

const char* kVertexShader = R"glsl(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform vec2 viewport;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = uv;
    vColor = color;
    gl_Position = vec4(position.x * 2.0 / viewport.x - 1.0, 1.0 - position.y * 2.0 / viewport.y, 0.0, 1.0);
}
)glsl";

const char* kFragmentShader = R"glsl(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D image;
out vec4 fragColor;
void main() { fragColor = texture(image, vUv) * vColor; }
)glsl";

struct RawVertex {
    float x, y, u, v;
    uint32_t color;  // RGBA bytes in memory order
};

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

int RunRawChild() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    SDL_GL_SetSwapInterval(0);

    const GLuint program = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader),
                 fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return 1;
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "viewport"), float(kWidth), float(kHeight));
    glUniform1i(glGetUniformLocation(program, "image"), 0);

    std::vector<uint8_t> texels(size_t(kSprite) * kSprite * 4);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const uint32_t c = Texel(x, y);  // 0xAARRGGBB
            uint8_t* p = &texels[(size_t(y) * kSprite + size_t(x)) * 4];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = uint8_t(c >> 24);
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSprite, kSprite, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint vao = 0, vbo = 0, ibo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex), reinterpret_cast<void*>(16));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f);

    std::vector<RawVertex> vertices;
    for (int n : Sizes()) {
        const std::vector<Sprite> sprites = MakeSprites(n);
        std::vector<uint32_t> indices(size_t(n) * 6);
        for (uint32_t i = 0; i < uint32_t(n); ++i) {
            const uint32_t b = i * 4;
            const uint32_t quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(quad, quad + 6, indices.begin() + std::ptrdiff_t(i) * 6);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        vertices.resize(size_t(n) * 4);
        auto frame = [&](uint32_t t) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {}
            glClear(GL_COLOR_BUFFER_BIT);
            RawVertex* v = vertices.data();
            for (const Sprite& s : sprites) {
                const float a = s.phase + float(t) * s.speed;
                const float c = std::cos(a) * kSprite, si = std::sin(a) * kSprite;
                const uint32_t color = s.alpha << 24 | 0xFFFFFFu;
                const float corners[4][4] = {
                    {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 1}, {-0.5f, 0.5f, 0, 1}};
                for (const auto& k : corners) {
                    *v++ =
                        RawVertex{c * k[0] - si * k[1] + s.x, si * k[0] + c * k[1] + s.y, k[2], k[3], color};
                }
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(RawVertex)), nullptr,
                         GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(RawVertex)),
                            vertices.data());
            glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
            SDL_GL_SwapWindow(window);
        };
        uint32_t t = 0;
        for (int i = 0; i < Warmup(); ++i) frame(t++);
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Frames(); ++i) frame(t++);
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("fps %d %.2f\n", n, double(Frames()) / seconds);
        std::fflush(stdout);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// ---- the parent: ours in-process, the raw side as a child ----

std::string g_self;
std::map<int, double> g_rawFps;

std::map<int, double> RunRaw() {
    std::map<int, double> fps;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return fps;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(g_self.c_str(), g_self.c_str(), "--raw-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word != "fps") continue;
        int n = 0;
        double v = 0;
        if (in >> n >> v) fps[n] = v;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("raw side exited with status %d\n", status);
    return fps;
}

void BM_RawSprites(benchmark::State& state) {
    for (auto _ : state) KeepBest(state, RunRaw(), g_rawFps);
}

}  // namespace

int main(int argc, char** argv) {
    SetSceneEnvironment();
    if (argc > 1 && std::string(argv[1]) == "--raw-child") return RunRawChild();
    g_self = argv[0];
    return RunComparison(argc, argv, "BM_RawSprites", BM_RawSprites, g_rawFps, "raw");
}
