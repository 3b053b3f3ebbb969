// MD5 meshes: the bounded parser, the mesh resource and its sharing, the camera, the buffers
// (skinned positions, reversed triangles) and drawing depth-tested into a render target, and the
// buffers across a lost device.

#include "ImageFixtures.h"
#include "RenderTestSupport.h"

#include "engine/files/FileManager.h"
#include "engine/render/Md5Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/RenderCanvas.h"
#include "engine/render/RenderTarget.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace rendertest {
namespace {

// Content files held in memory.
class MemorySource : public FileManager::IFSSource {
public:
    // The source has nothing to open or close, so it reports itself ready at all times.
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() const override { return true; }
    // Names must match the key exactly, case included. `size` is written only on success; a
    // missing file or a failed allocation returns false and leaves it alone.
    bool Load(const WString& file, FileBuffer& data, uint32_t& size) override {
        auto it = files.find(file);
        if (it == files.end()) return false;
        data = AllocateFileBuffer(uint32_t(it->second.size()));
        if (!data) return false;
        std::memcpy(data.get(), it->second.data(), it->second.size());
        size = uint32_t(it->second.size());
        return true;
    }
    bool Exists(const WString& file) override { return files.count(file) != 0; }
    const WString& Name() const override { return name; }
    // Lists nothing, so files in this source can be found by exact name but not by browsing.
    uint32_t Enumerate(const WString&, std::vector<WString>*, std::vector<WString>*) override { return 0; }

    // Public so that a test can add files after the source has been handed to the file manager.
    std::map<WString, std::string> files;
    WString name = u"test";
};

// The parser gets a pointer and a length, so the end of the text is set by the size and not by a
// terminator.
bool Parse(const std::string& text, Md5Model& model) {
    return ParseMd5Mesh(reinterpret_cast<const uint8_t*>(text.data()), text.size(), model);
}

// One joint at the origin without rotation, one mesh of one triangle.
const std::string kTriangle =
    "MD5Version 10\n"
    "commandline \"\"\n"
    "numJoints 1\n"
    "numMeshes 1\n"
    "joints {\n"
    "\t\"origin\" -1 ( 0 0 0 ) ( 0 0 0 )\t\t// root\n"
    "}\n"
    "mesh {\n"
    "\tshader \"skin.tga\"\n"
    "\tnumverts 3\n"
    "\tvert 0 ( 0 0 ) 0 1\n"
    "\tvert 1 ( 1 0 ) 1 1\n"
    "\tvert 2 ( 0.5 0.25 ) 2 1\n"
    "\tnumtris 1\n"
    "\ttri 0 0 1 2\n"
    "\tnumweights 3\n"
    "\tweight 0 0 1 ( -30 2 -30 )\n"
    "\tweight 1 0 1 ( 30 4 -30 )\n"
    "\tweight 2 0 1 ( 0 6 30 )\n"
    "}\n";

// Changes the first occurrence only. If `from` is missing the test is marked as failed, since
// otherwise an edit that did nothing would leave a case testing the plain text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(MeshParse, ReadsJointsMeshesAndWeights) {
    Md5Model model;
    ASSERT_TRUE(Parse(kTriangle, model));
    ASSERT_EQ(model.joints.size(), 1u);
    // The joint name keeps its quotes, while the shader name below loses them.
    EXPECT_STREQ(model.joints[0].name, "\"origin\"");
    EXPECT_EQ(model.joints[0].parent, -1);
    EXPECT_EQ(model.joints[0].orientation.w, -1.0f) << "w = -sqrt(1 - x^2 - y^2 - z^2)";
    ASSERT_EQ(model.meshes.size(), 1u);
    const Md5Mesh& mesh = model.meshes[0];
    EXPECT_EQ(mesh.shader, u"skin.tga");
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[2].u, 0.5f);
    EXPECT_EQ(mesh.vertices[2].v, 0.25f);
    EXPECT_EQ(mesh.vertices[2].firstWeight, 2);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.triangles[0].index[2], 2);
    ASSERT_EQ(mesh.weights.size(), 3u);
    EXPECT_EQ(mesh.weights[1].position.x, 30.0f);

    // With one weight of bias 1 on an unrotated joint at the origin, each vertex lands exactly on
    // its weight's position, here (30, 4, -30).
    const std::vector<Vector3> p = SkinMd5Mesh(model, mesh);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[1].x, 30.0f);
    EXPECT_FLOAT_EQ(p[1].y, 4.0f);
    EXPECT_FLOAT_EQ(p[1].z, -30.0f);
}

TEST(MeshParse, JointRotationAndWeightBiasesShapeTheVertices) {
    // A joint at (1, 2, 3) turned 90 degrees about z (q = (0, 0, sqrt(1/2)), w from the file's
    // convention is negative): (1, 0, 0) turns to (0, -1, 0) or (0, 1, 0); two half weights.
    Md5Model model;
    ASSERT_TRUE(
        Parse("numJoints 1\nnumMeshes 1\njoints {\n\"j\" -1 ( 1 2 3 ) ( 0 0 0.70710678 )\n}\n"
              "mesh {\nnumverts 1\nvert 0 ( 0 0 ) 0 2\nnumweights 2\n"
              "weight 0 0 0.5 ( 1 0 0 )\nweight 1 0 0.5 ( 0 0 2 )\n}\n",
              model));
    // The first weight turns to (0, -1, 0) or (0, 1, 0) and moves with the joint to (1, 1, 3) or
    // (1, 3, 3). The second lies on the axis, stays put and moves to (1, 2, 5). Half of each gives
    // x = 1, y = 1.5 or 2.5, and z = 4.
    const std::vector<Vector3> p = SkinMd5Mesh(model, model.meshes[0]);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].x, 1.0f, 1e-5f);
    // The distance from 2 is compared, so either direction of the turn passes.
    EXPECT_NEAR(std::fabs(p[0].y - 2.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(p[0].z, 4.0f, 1e-5f);
}

TEST(MeshParse, LenientCasesOfTheFormat) {
    // One model is reused for all the parses below, so each must replace what the one before left.
    Md5Model model;
    // No version line at all.
    ASSERT_TRUE(Parse(Replace(kTriangle, "MD5Version 10\n", ""), model));
    // A joint line that does not read leaves a zeroed joint but still counts as one.
    ASSERT_TRUE(Parse(
        Replace(Replace(kTriangle, "numJoints 1", "numJoints 2"), "\t\"origin\"", "garbage\n\t\"origin\""),
        model));
    // The unreadable line takes the first slot and the real joint moves to the second, so weights
    // that name joint 0 now hang on the zeroed one.
    ASSERT_EQ(model.joints.size(), 2u);
    EXPECT_STREQ(model.joints[0].name, "");
    EXPECT_STREQ(model.joints[1].name, "\"origin\"");
    // No shader line: an empty shader name.
    ASSERT_TRUE(Parse(Replace(kTriangle, "\tshader \"skin.tga\"\n", ""), model));
    EXPECT_TRUE(model.meshes[0].shader.empty());
    // Windows line ends.
    std::string crlf;
    // Puts a carriage return before each line feed and copies the other characters as they are.
    for (char c : kTriangle) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(Parse(crlf, model));
    EXPECT_EQ(model.meshes[0].triangles[0].index[1], 1);
    // Empty text.
    EXPECT_TRUE(Parse("", model));
    // The model held a mesh from the parse before, so this also shows that parsing clears old
    // content.
    EXPECT_TRUE(model.meshes.empty());
}

TEST(MeshParse, MalformedFilesAreRefused) {
    // The texts are edits of kTriangle, which parses unedited, so a refusal comes from the edit.
    // In the weight range case vertex 2 asks for weights 2 and 3 while only 0 to 2 exist. In the
    // case of 70000 vertices the added newlines make the text longer than the count, so a check of
    // counts against the bytes present would not be enough to refuse it.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"version 11", Replace(kTriangle, "MD5Version 10", "MD5Version 11")},
        {"vert index at its count", Replace(kTriangle, "vert 2 (", "vert 3 (")},
        {"negative tri index", Replace(kTriangle, "tri 0 0 1 2", "tri -1 0 1 2")},
        {"weight index past its count", Replace(kTriangle, "weight 2 0", "weight 7 0")},
        {"triangle corner outside the mesh", Replace(kTriangle, "tri 0 0 1 2", "tri 0 0 1 3")},
        {"weight range past the weights",
         Replace(kTriangle, "vert 2 ( 0.5 0.25 ) 2 1", "vert 2 ( 0.5 0.25 ) 2 2")},
        {"weight of a joint that is not there", Replace(kTriangle, "weight 1 0 1", "weight 1 1 1")},
        {"more mesh blocks than declared", kTriangle + "mesh {\n}\n"},
        {"a vert before its count", Replace(kTriangle, "\tnumverts 3\n", "") + ""},
        {"joint name of 64 characters", Replace(kTriangle, "\"origin\"", "\"" + std::string(62, 'n') + "\"")},
        {"shader name of 256 characters", Replace(kTriangle, "skin.tga", std::string(256, 's'))},
        {"a count beyond the bytes present", Replace(kTriangle, "numweights 3", "numweights 2000000000")},
        {"a huge joint count", Replace(kTriangle, "numJoints 1", "numJoints 999999999")},
        {"more vertices than 16-bit indices reach",
         Replace(kTriangle, "numverts 3", "numverts 70000") + std::string(80000, '\n')},
        {"a line of 512 characters", kTriangle + std::string(512, ' ') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so nothing carries over from a refused file.
        Md5Model model;
        EXPECT_FALSE(Parse(c.text, model));
    }
    Md5Model model;
    // The quotes count too: 61 letters and two quotes make 63, one below the refused length of 64.
    EXPECT_TRUE(Parse(Replace(kTriangle, "\"origin\"", "\"" + std::string(61, 'n') + "\""), model))
        << "a 63-character name still fits";
    EXPECT_TRUE(Parse(kTriangle + std::string(511, ' ') + "\n", model)) << "a 511-character line fits";
}

// Adds a file manager with an in-memory source and the media hooks to the render fixture. Tests
// store files with AddFile and create instances through MeshSet.
class MeshTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        files = std::make_unique<FileManager>();
        source = new MemorySource;
        ASSERT_TRUE(files->AddSource(source));
        // Source and hooks are in place before Start(), so they are already there while the device
        // comes up.
        render->SetHooks(&media);
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        // The canvas manager goes first, then the render fixture, and the file manager last. Since
        // `files` owns the source, `source` must not be used after the reset.
        media.DestroyCanvasManager();
        RenderTest::TearDown();
        files.reset();
    }
    void AddFile(const std::u16string& name, const std::string& bytes) { source->files[name] = bytes; }

    struct Hooks : RenderMediaHooks {
        std::function<void()> onRelease;
        void ReleaseMeshBuffers() override {
            // The base class releases the buffers first, so onRelease sees the meshes as they are
            // afterwards. Tests that leave onRelease empty get the plain behaviour.
            RenderMediaHooks::ReleaseMeshBuffers();
            if (onRelease) onRelease();
        }
    } media;
    std::unique_ptr<FileManager> files;
    MemorySource* source = nullptr;  // owned by files
};

TEST_F(MeshTest, InstancesShareOneResourceAndGiveItBack) {
    AddFile(u"wer1.md5mesh", kTriangle);
    // Counted before anything is created, so the comparison at the end finds any resource left
    // behind.
    const size_t before = resources->ResourceCount();
    MeshInstance* a = MeshSet::Instance().CreateInstance(u"wer1.md5mesh");
    MeshInstance* b = MeshSet::Instance().CreateInstance(u"wer1.md5mesh");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->ResourceId(), b->ResourceId());
    // The resource key is the file name with "_mesh" added, and it leads to the same id that the
    // instances hold.
    EXPECT_EQ(resources->FindIdByKey(u"wer1.md5mesh_mesh"), a->ResourceId());
    ResourceBase* mesh = resources->GetResource(a->ResourceId(), true);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetRefCount(), 2);
    EXPECT_EQ(mesh->GetType(), ResourceType::kMesh);
    ASSERT_EQ(a->TextureIds().size(), 1u);
    EXPECT_EQ(a->TextureIds()[0], b->TextureIds()[0]) << "one texture resource for the shader name";
    // Each instance holds its own reference to the shared texture, as it does to the mesh.
    EXPECT_EQ(resources->GetResource(a->TextureIds()[0], true)->GetRefCount(), 2);
    EXPECT_EQ(MeshSet::Instance().Instances().size(), 2u);
    EXPECT_TRUE(a->HasBuffers());
    EXPECT_EQ(a->VertexCount(), 3u);
    EXPECT_EQ(a->IndexCount(), 3u);
    EXPECT_FALSE(a->HitTest(1.0f, Vector2{0.5f, 0.5f}));

    // Deleting an instance gives back its references. `mesh` stays valid here because `b` still
    // holds one, but not after `b` is deleted too.
    delete a;
    EXPECT_EQ(mesh->GetRefCount(), 1);
    delete b;
    EXPECT_EQ(resources->ResourceCount(), before) << "mesh and texture resources are gone";
    EXPECT_TRUE(MeshSet::Instance().Instances().empty());
}

TEST_F(MeshTest, UnknownOrBrokenFilesGiveNoInstance) {
    // Corner 9 lies outside the three vertices, so the parser refuses the file after it has been
    // found and loaded.
    AddFile(u"broken.md5mesh", Replace(kTriangle, "tri 0 0 1 2", "tri 0 0 1 9"));
    AddFile(u"v11.md5mesh", Replace(kTriangle, "MD5Version 10", "MD5Version 11"));
    const size_t before = resources->ResourceCount();
    // Three ways to fail: no such file, a bad triangle index and a wrong version.
    for (const char16_t* name : {u"missing.md5mesh", u"broken.md5mesh", u"v11.md5mesh"}) {
        // Id 0 stands for no resource, and CreateInstance answers the same failure with a null
        // pointer.
        EXPECT_EQ(ResourceMesh::GetOrCreate(name), 0);
        EXPECT_EQ(MeshSet::Instance().CreateInstance(name), nullptr);
    }
    // A failed load must not leave a half-made resource behind.
    EXPECT_EQ(resources->ResourceCount(), before);
}

TEST_F(MeshTest, TheGamesCameraSitsEightyFiveUnitsOut) {
    AddFile(u"wer1.md5mesh", kTriangle);
    std::unique_ptr<MeshInstance> mesh(MeshSet::Instance().CreateInstance(u"wer1.md5mesh"));
    ASSERT_TRUE(mesh);
    // The values before any call: the eye one unit out along z and a field of view of 75 degrees.
    EXPECT_EQ(mesh->Eye().z, 1.0f);
    EXPECT_EQ(mesh->fieldOfView, 75.0f);
    // The first argument is the distance from the target to the eye, as the length checked below
    // shows. With these angles the whole distance falls on z.
    mesh->SetOrientation(85, -90, 90, 0);
    mesh->SetPosition(Vector3{0, 0, 0});
    const Vector3 e = mesh->Eye();
    EXPECT_NEAR(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z), 85.0f, 1e-3f);
    EXPECT_NEAR(e.z, 85.0f, 1e-3f) << "straight above the model";
    EXPECT_NEAR(mesh->Up().y, -1.0f, 1e-5f) << "the file's +y (the buffers' -y) is up on screen";
    // Moving the target carries the eye along.
    mesh->SetPosition(Vector3{1, 2, 3});
    // The eye is kept relative to the target, so a move by (1, 2, 3) adds the same to the eye and
    // the distance stays 85.
    EXPECT_NEAR(mesh->Eye().x, e.x + 1, 1e-4f);
    EXPECT_NEAR(mesh->Eye().y, e.y + 2, 1e-4f);
    EXPECT_NEAR(mesh->Eye().z, e.z + 3, 1e-4f);
    EXPECT_EQ(mesh->Target().z, 3.0f);
}

// Two meshes on one joint: a small red triangle near the camera (z = 20, the camera being at
// z = 85) drawn first, a large green one at z = 0 drawn second. The depth test keeps red in front.
std::string TwoMeshes() {
    // The text holds no format conversions, so it is copied as it stands. A text longer than 2047
    // characters would be cut off here.
    char text[2048];
    std::snprintf(
        text, sizeof text,
        "MD5Version 10\nnumJoints 1\nnumMeshes 2\njoints {\n\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n"
        "mesh {\nshader \"red.tga\"\nnumverts 3\n"
        "vert 0 ( 0 0 ) 0 1\nvert 1 ( 1 0 ) 1 1\nvert 2 ( 0.5 1 ) 2 1\nnumtris 1\ntri 0 0 1 2\n"
        "numweights 3\nweight 0 0 1 ( -20 -20 20 )\nweight 1 0 1 ( 20 -20 20 )\nweight 2 0 1 ( 0 20 20 )\n}\n"
        "mesh {\nshader \"green.tga\"\nnumverts 3\n"
        "vert 0 ( 0 0 ) 0 1\nvert 1 ( 1 0 ) 1 1\nvert 2 ( 0.5 1 ) 2 1\nnumtris 1\ntri 0 0 1 2\n"
        "numweights 3\nweight 0 0 1 ( -60 -60 0 )\nweight 1 0 1 ( 60 -60 0 )\nweight 2 0 1 ( 0 60 0 )\n}\n");
    return text;
}

TEST_F(MeshTest, DrawsDepthTestedIntoARenderTarget) {
    // The mesh finds its textures by shader name, so these file names must match the shader lines
    // in TwoMeshes. Flat colours make each triangle recognisable in the target.
    AddFile(u"red.tga", ZelvTest::MakeTga(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; }));
    AddFile(u"green.tga", ZelvTest::MakeTga(4, 4, [](uint32_t, uint32_t) { return 0xFF00FF00u; }));
    AddFile(u"wer2.md5mesh", TwoMeshes());

    std::unique_ptr<MeshInstance> mesh(MeshSet::Instance().CreateInstance(u"wer2.md5mesh"));
    ASSERT_TRUE(mesh);
    // The same camera as in the test above: straight over the model at distance 85.
    mesh->SetOrientation(85, -90, 90, 0);
    mesh->SetPosition(Vector3{0, 0, 0});
    RenderTarget target;
    ASSERT_TRUE(target.Resize(64, 64));
    bool drawn = false;
    ASSERT_TRUE(render->RenderToTarget(
        &target, [&](const Matrix3&) { drawn = mesh->Draw(1.0f); }, nullptr));
    EXPECT_TRUE(drawn);

    // Reads a single pixel of the top level and packs its B, G, R, A bytes into 0xAARRGGBB. If
    // there is no surface the bytes stay zero and the check above has already failed.
    auto texel = [&](int x, int y) {
        gpu::Ref<gpu::Surface> s;
        EXPECT_EQ(target.GetTexture()->GetSurfaceLevel(0, s.out()), gpu::kOk);
        uint8_t bgra[4] = {};
        if (s) {
            EXPECT_EQ(s->ReadPixels(gpu::Rect{x, y, x + 1, y + 1}, bgra, 4), gpu::kOk);
        }
        return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    };
    // Both triangles cover the centre. By draw order alone the later green would be on top, so red
    // here proves the depth test.
    EXPECT_EQ(texel(32, 32), 0xFFFF0000u) << "the near mesh wins although it was drawn first";
    // At distance 85 the 75 degree view shows about 65 units on each side of the centre, or 32
    // pixels. Row 56 is 24 pixels down, about 49 units, which is still within the green triangle's
    // 60. The red one reaches 20 units at distance 65, only about 13 pixels.
    EXPECT_EQ(texel(32, 56) & 0xFFFFFF, 0x00FF00u) << "the far mesh where the near one does not reach";
    EXPECT_EQ(texel(1, 1), 0x00888888u) << "cleared outside the model";

    // The state cache and the device agree again afterwards: the depth test is off for 2-D.
    uint32_t zEnable = 1;
    // zEnable starts at 1, so the check passes only if the device really reports 0.
    Device()->GetRenderState(gpu::kRsZEnable, &zEnable);
    EXPECT_EQ(zEnable, 0u);
}

TEST_F(MeshTest, BuffersHoldSkinnedPositionsAndReversedTriangles) {
    AddFile(u"wer1.md5mesh", kTriangle);
    std::unique_ptr<MeshInstance> mesh(MeshSet::Instance().CreateInstance(u"wer1.md5mesh"));
    ASSERT_TRUE(mesh && mesh->HasBuffers());
    // Switched on after the instance exists, so the calls that created its buffers are not in the
    // log.
    Device()->EnableCallLog(true);
    mesh->SetOrientation(85, -90, 90, 0);
    RenderTarget target;
    ASSERT_TRUE(target.Resize(16, 16));
    ASSERT_TRUE(render->RenderToTarget(
        &target, [&](const Matrix3&) { mesh->Draw(1.0f); }, nullptr));
    size_t transforms = CountCalls(Device()->GetCallLog(), gpu::Call::SetTransform);
    EXPECT_GE(transforms, 3u) << "world, view and projection";
    // One indexed triangle-list draw in the log is enough to set this.
    bool drewThree = false;
    for (const gpu::CallRecord& r : Device()->GetCallLog())
        if (r.call == gpu::Call::DrawIndexedPrimitive && r.a == gpu::kPtTriangleList) drewThree = true;
    EXPECT_TRUE(drewThree);

    void* data = nullptr;
    ASSERT_TRUE(mesh->GetVertexBuffer()->Lock(&data, true));
    // The locked memory may be read only until Unlock, so the three vertices are copied out first.
    std::vector<MeshVertex> v(static_cast<MeshVertex*>(data), static_cast<MeshVertex*>(data) + 3);
    mesh->GetVertexBuffer()->Unlock();
    ASSERT_TRUE(mesh->GetIndexBuffer()->Lock(&data, true));
    std::vector<uint16_t> i(static_cast<uint16_t*>(data), static_cast<uint16_t*>(data) + 3);
    mesh->GetIndexBuffer()->Unlock();
    // Negating y mirrors the triangle and would flip its winding. Storing the corners 0, 1, 2 as
    // 2, 1, 0 turns it back.
    EXPECT_EQ(i, (std::vector<uint16_t>{2, 1, 0})) << "triangles reversed";
    EXPECT_FLOAT_EQ(v[1].x, 30.0f);
    EXPECT_FLOAT_EQ(v[1].y, -4.0f) << "y negated";
    EXPECT_FLOAT_EQ(v[1].z, -30.0f);
    EXPECT_FLOAT_EQ(v[2].u, 0.5f);
    // The file's v of 0.25 is stored as 0.75, which turns the texture upside down.
    EXPECT_FLOAT_EQ(v[2].v, 0.75f) << "1 - v";
    // The face normal (first - third) x (first - second) added to (0, 0, 1), normalised.
    const Vector3 a{v[0].x, v[0].y, v[0].z}, b{v[1].x, v[1].y, v[1].z}, c{v[2].x, v[2].y, v[2].z};
    // Worked out from the stored positions, with y already negated: (-30, 4, -60) x (-60, 2, 0) =
    // (120, 3600, 180). Adding (0, 0, 1) gives (120, 3600, 181) before normalising.
    Vector3 n = Vector3::Cross({a.x - c.x, a.y - c.y, a.z - c.z}, {a.x - b.x, a.y - b.y, a.z - b.z});
    n = Vector3::Normalize({n.x, n.y, n.z + 1.0f});
    EXPECT_NEAR(v[0].nx, n.x, 1e-5f);
    EXPECT_NEAR(v[0].ny, n.y, 1e-5f);
    EXPECT_NEAR(v[0].nz, n.z, 1e-5f);
}

TEST_F(MeshTest, BuffersGoWithALostDeviceAndComeBack) {
    AddFile(u"wer1.md5mesh", kTriangle);
    std::unique_ptr<MeshInstance> mesh(MeshSet::Instance().CreateInstance(u"wer1.md5mesh"));
    ASSERT_TRUE(mesh && mesh->HasBuffers());
    // Starts as true, so the check below also fails if the hook is never called.
    bool hadBuffersAtRelease = true;
    media.onRelease = [&] { hadBuffersAtRelease = mesh->HasBuffers(); };
    Device()->InjectDeviceLost();
    // Two updates take the renderer through the loss and back to the running state, which is
    // checked before the buffers are.
    render->Update();
    render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_FALSE(hadBuffersAtRelease);
    // The test has not called BuildBuffers itself, so the buffers came back as part of the
    // recovery.
    EXPECT_TRUE(mesh->HasBuffers());
    RenderTarget target;
    ASSERT_TRUE(target.Resize(16, 16));
    bool drawn = false;
    ASSERT_TRUE(render->RenderToTarget(
        &target, [&](const Matrix3&) { drawn = mesh->Draw(1.0f); }, nullptr));
    EXPECT_TRUE(drawn);

    // Without buffers (creation failed) there is nothing to draw.
    mesh->ReleaseBuffers();
    EXPECT_FALSE(mesh->Draw(1.0f));
    // With a failed creation injected, BuildBuffers must leave the mesh without buffers, and Draw
    // then reports false instead of drawing.
    Device()->InjectCreateFailure(gpu::kErrOutOfVideoMemory, 1);
    mesh->BuildBuffers();
    EXPECT_FALSE(mesh->HasBuffers());
    EXPECT_FALSE(mesh->Draw(1.0f));
}

}  // namespace
}  // namespace rendertest
