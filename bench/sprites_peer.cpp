// Sprite throughput against a peer: the same scene drawn by our render manager and sprite batch
// and by LÖVE 11, both on Mesa's software OpenGL (llvmpipe), frames per second of each from one
// run of this program.
//
// The scene: N sprites of 64 x 64 pixels (one run-time texture with a colour and alpha gradient),
// each at its own place, rotated by an angle that changes every frame, alpha-blended with its
// own opacity and drawn with linear filtering, on a 1024 x 768 window cleared to grey. Each
// frame is begin scene, clear, N quads, flush, present; after a warm-up a fixed number of frames
// is timed. Our timing starts and ends with every queued frame finished (the peer offers no such
// wait, so its figure may count a few frames still in its rasteriser's queue). The peer draws the same scene with love.graphics.draw from a main.lua that this
// program writes into a temporary folder, run as a child process with the same environment.
//
// Running the comparison (LÖVE is not a dependency of the project; install it only for this):
//   apt-get install love
//   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release -DZELV_BUILD_TESTS=OFF
//         -DZELV_BENCH_DIR=$PWD/build/bench && cmake --build build/rel -j 8
//   build/bench/bench_sprites_peer
// Both sides run on SDL's offscreen video driver (LÖVE runs there too), with llvmpipe forced
// through LIBGL_ALWAYS_SOFTWARE=1 and GALLIUM_DRIVER=llvmpipe and vsync off through
// vblank_mode=0 (and vsync = 0 in the peer's configuration); variables already set are kept.
// Three rounds alternate between the sides; the best frame rate of each side counts.
// ZELV_PEER_FRAMES and ZELV_PEER_WARMUP change the frame counts (300, 30), ZELV_PEER_ROUNDS the
// rounds, ZELV_PEER_SIZES the sprite counts (comma-separated, "200,2000"), ZELV_PEER_LOVE the
// peer's program ("love"). Without the peer the figures of our side are still printed.
// The last line per size reads "sprites_N: ours X, peer Y, ratio R" (frames per second, R = X/Y).

#include "SpriteScene.h"

#include <filesystem>
#include <fstream>

using namespace ZelvEngine;
using namespace spritescene;

namespace {

// The peer's scene, measured the same way: warm-up, then a timed fixed number of frames.
const char* kPeerMain = R"lua(
local W, H, S = 1024, 768, 64
local args = love.arg.parseGameArguments(arg)
local sizes, frames, warmup = {}, tonumber(args[1]), tonumber(args[2])
for i = 3, #args do sizes[#sizes + 1] = tonumber(args[i]) end

local function makeTexture()
  local d = love.image.newImageData(S, S)
  d:mapPixel(function(x, y)
    return 1, (4 * y) / 255, (4 * x) / 255, (4 * x + 3) / 255
  end)
  local img = love.graphics.newImage(d)
  img:setFilter("linear", "linear")
  return img
end

local function makeSprites(n)
  local s = {}
  for i = 0, n - 1 do
    s[i + 1] = { x = (i * 97) % W, y = (i * 61) % H, phase = i * 0.1,
                 speed = 0.01 * (1 + i % 5), alpha = (128 + (i * 37) % 128) / 255 }
  end
  return s
end

function love.run()
  local g = love.graphics
  local img = makeTexture()
  io.write("renderer ", table.concat({ g.getRendererInfo() }, " "), "\n")
  local si, frame, sprites, start = 0, 0, nil, nil
  local function nextSize()
    si = si + 1
    sprites = sizes[si] and makeSprites(sizes[si])
    frame = 0
  end
  nextSize()
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 1 end
    end
    if not sprites then return 0 end
    g.origin()
    g.clear(128 / 255, 128 / 255, 128 / 255, 1)
    local t = frame
    for i = 1, #sprites do
      local s = sprites[i]
      g.setColor(1, 1, 1, s.alpha)
      g.draw(img, s.x, s.y, s.phase + t * s.speed, 1, 1, S / 2, S / 2)
    end
    g.present()
    frame = frame + 1
    if frame == warmup then start = love.timer.getTime() end
    if frame == warmup + frames then
      local fps = frames / (love.timer.getTime() - start)
      io.write(string.format("fps %d %.2f\n", sizes[si], fps))
      io.flush()
      nextSize()
    end
  end
end
)lua";

const char* kPeerConf = R"lua(
function love.conf(t)
  t.window.title = "sprites"
  t.window.width = 1024
  t.window.height = 768
  t.window.vsync = 0
  t.window.msaa = 0
  t.window.depth = nil
  t.window.stencil = nil
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
end
)lua";

// Runs the peer for every size; its frames per second by size, empty when it could not run.
std::map<int, double> RunPeer(std::string& renderer) {
    namespace fs = std::filesystem;
    std::map<int, double> fps;
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec) / ("zelv_sprites_peer_" + std::to_string(std::rand()));
    fs::create_directories(dir, ec);
    std::ofstream(dir / "main.lua") << kPeerMain;
    std::ofstream(dir / "conf.lua") << kPeerConf;
    const char* love = std::getenv("ZELV_PEER_LOVE");
    std::ostringstream cmd;
    cmd << (love ? love : "love") << " '" << dir.string() << "' " << Frames() << ' ' << Warmup();
    for (int n : Sizes()) cmd << ' ' << n;
    cmd << " > '" << (dir / "out.txt").string() << "' 2>&1";
    const int rc = std::system(cmd.str().c_str());
    std::ifstream in(dir / "out.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "fps") {
            int n = 0;
            double v = 0;
            if (ls >> n >> v) fps[n] = v;
        } else if (word == "renderer") {
            renderer = line.substr(9);
        } else if (!line.empty()) {
            std::printf("peer: %s\n", line.c_str());
        }
    }
    if (rc != 0) std::printf("peer exited with status %d\n", rc);
    fs::remove_all(dir, ec);
    return fps;
}

std::map<int, double> g_peerFps;
std::string g_peerRenderer;

// One run of the peer over every size (its own warm-up and timing); the iteration's time is
// the whole child process.
void BM_PeerSprites(benchmark::State& state) {
    for (auto _ : state) KeepBest(state, RunPeer(g_peerRenderer), g_peerFps);
}

}  // namespace

int main(int argc, char** argv) {
    SetSceneEnvironment();
    return RunComparison(argc, argv, "BM_PeerSprites", BM_PeerSprites, g_peerFps, "peer", [] {
        std::printf("peer renderer: %s\n",
                    g_peerRenderer.empty() ? "(peer did not run)" : g_peerRenderer.c_str());
    });
}
