// Sprite throughput against the floor: the scene of bench_sprites_peer drawn by our render
// manager and sprite batch, and by a raw OpenGL 3.3 program that does the least such a frame
// needs (one vertex upload and one draw call for every sprite, one shader, one texture), both on
// Mesa's software OpenGL (llvmpipe), frames per second of each.
//
// The raw side runs as a child process of this program (its own window and context), so that
// neither side's GL state touches the other's. It builds the same quads on the CPU as the sprite
// batch does (corners of the unit square through each sprite's matrix), streams them into one
// buffer per frame and draws them with one glDrawElements; frames end with the buffer swap, and
// the timing, like ours, ends with every queued frame finished (glFinish).
//
// The two sides take turns in short batches of frames, many times over, and the figures are
// medians: a machine whose load comes and goes weighs on both sides alike, where one long run
// of each would catch it on one side only. The ratio is the median of the ratios of batches run
// one after the other.
//
// Running it: build the release tree with -DZELV_BUILD_BENCH=ON, then
//   build/rel/bench/bench_sprites_raw_gl
// Variables: ZELV_PEER_SIZES (sprite counts, "200,2000"), ZELV_PEER_FRAMES (frames per batch,
// 60), ZELV_PEER_WARMUP (frames before the first batch, 30), ZELV_PEER_ROUNDS (batches per side
// and size, 15), and the environment of bench_sprites_peer. The last line per size reads
// "sprites_N: ours X, raw Y, ratio R" (frames per second, R as above); the line before it gives
// the quartiles of the batch ratios and each side's main-thread CPU time per frame, and a line
// after the figures says where our back buffer lived (in the window only where swaps keep its
// pixels) and how many whole-frame copies each frame made.

#include "BenchEnv.h"
#include "SpriteScene.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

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

// Frames drawn untimed after a window is raised, while the window system settles.
constexpr int kSettleFrames = 5;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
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

    // Commands on standard input, one a line: "scene N" sets N sprites up, "run K" draws K
    // frames and answers "ran SECONDS CPU" (wall and main-thread CPU seconds).
    std::vector<RawVertex> vertices;
    std::vector<Sprite> sprites;
    std::vector<uint32_t> indices;
    uint32_t t = 0;
    auto frame = [&] {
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
            for (const auto& k : corners)
                *v++ = RawVertex{c * k[0] - si * k[1] + s.x, si * k[0] + c * k[1] + s.y, k[2], k[3], color};
        }
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(RawVertex)), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(RawVertex)), vertices.data());
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        SDL_GL_SwapWindow(window);
        ++t;
    };
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        int n = 0;
        if (std::sscanf(line, "scene %d", &n) == 1 && n > 0) {
            sprites = MakeSprites(n);
            t = 0;
            indices.resize(size_t(n) * 6);
            for (uint32_t i = 0; i < uint32_t(n); ++i) {
                const uint32_t b = i * 4;
                const uint32_t quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
                std::copy(quad, quad + 6, indices.begin() + std::ptrdiff_t(i) * 6);
            }
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(),
                         GL_STATIC_DRAW);
            vertices.resize(size_t(n) * 4);
            std::printf("ready\n");
        } else if (std::sscanf(line, "run %d", &n) == 1 && n > 0 && !sprites.empty()) {
            SDL_RaiseWindow(window);
            for (int i = 0; i < kSettleFrames; ++i) frame();
            glFinish();
            const double cpu = ThreadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) frame();
            glFinish();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("ran %.6f %.6f\n", seconds, ThreadCpuSeconds() - cpu);
        } else {
            std::printf("what\n");
        }
        std::fflush(stdout);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// ---- the parent: ours in-process, the raw side as a child ----

// The raw side, spoken to through its standard input and output.
class RawSide {
public:
    bool Start(const char* self) {
        int in[2], out[2];
        if (pipe(in) != 0) return false;
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]), close(out[0]);
            execl(self, self, "--raw-child", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]), close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        return to_ && from_;
    }
    bool Scene(int n) {
        std::fprintf(to_, "scene %d\n", n);
        std::fflush(to_);
        char line[64];
        return std::fgets(line, sizeof line, from_) && std::strncmp(line, "ready", 5) == 0;
    }
    // Wall and main-thread CPU seconds of k frames; false when the child is gone.
    bool Run(int k, double& seconds, double& cpu) {
        std::fprintf(to_, "run %d\n", k);
        std::fflush(to_);
        char line[64];
        return std::fgets(line, sizeof line, from_) && std::sscanf(line, "ran %lf %lf", &seconds, &cpu) == 2;
    }
    ~RawSide() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(at);
    return i + 1 < v.size() ? v[i] + (v[i + 1] - v[i]) * (at - double(i)) : v[i];
}

int RunInTurns(const char* self) {
    OurRenderer ours;
    if (!ours.Start()) {
        std::fprintf(stderr, "no render manager on a %d x %d window\n", kWidth, kHeight);
        return 1;
    }
    RawSide raw;
    if (!raw.Start(self)) {
        std::fprintf(stderr, "the raw side did not start\n");
        return 1;
    }
    const int frames = EnvInt("ZELV_PEER_FRAMES", 60);  // per batch
    const int rounds = EnvInt("ZELV_PEER_ROUNDS", 15);
    PrintVideoEnvironment();
    std::printf(
        "batches of %d frames, %d per side and size in turns, after %d warm-up; window %d x %d, "
        "sprites %d x %d; load %s\n",
        frames, rounds, Warmup(), kWidth, kHeight, kSprite, kSprite, bench::LoadAverage().c_str());
    std::fflush(stdout);
    for (const int n : Sizes()) {
        if (!raw.Scene(n)) {
            std::printf("sprites_%d: the raw side stopped\n", n);
            return 1;
        }
        ours.SetScene(n);
        double seconds = 0, cpu = 0;
        for (int i = 0; i < Warmup(); ++i) ours.Frame();
        ours.Finish();
        if (!raw.Run(Warmup(), seconds, cpu)) return 1;
        std::vector<double> oursFps, rawFps, ratios, oursCpu, rawCpu;
        for (int r = 0; r < rounds; ++r) {
            // Each side draws in full view: the window above the other's, as a player sees it.
            ours.BringToFront();
            for (int i = 0; i < kSettleFrames; ++i) ours.Frame();
            ours.Finish();
            const double cpu0 = ThreadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) ours.Frame();
            ours.Finish();
            const double ourSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            oursCpu.push_back((ThreadCpuSeconds() - cpu0) * 1e3 / frames);
            if (!raw.Run(frames, seconds, cpu)) return 1;
            rawCpu.push_back(cpu * 1e3 / frames);
            oursFps.push_back(frames / ourSeconds);
            rawFps.push_back(frames / seconds);
            ratios.push_back(oursFps.back() / rawFps.back());
        }
        std::printf(
            "sprites_%d: batch ratios quartiles %.3f %.3f %.3f (least %.3f, most %.3f); main-thread CPU "
            "per frame ours %.3f ms, raw %.3f ms\n",
            n, Quantile(ratios, 0.25), Quantile(ratios, 0.5), Quantile(ratios, 0.75), Quantile(ratios, 0),
            Quantile(ratios, 1), Quantile(oursCpu, 0.5), Quantile(rawCpu, 0.5));
        std::printf("sprites_%d: ours %.1f, raw %.1f, ratio %.2f\n", n, Quantile(oursFps, 0.5),
                    Quantile(rawFps, 0.5), Quantile(ratios, 0.5));
        std::fflush(stdout);
    }
    PrintDeviceWork(ours);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetSceneEnvironment();
    if (argc > 1 && std::string(argv[1]) == "--raw-child") return RunRawChild();
    return RunInTurns(argv[0]);
}
