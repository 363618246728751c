// The generated content against the rules the client and the windows rely
// on: what each file's first object is, one scene and walk path per scene
// folder, pictures of power-of-two sizes under unique names, ad slots that
// name objects of their scene, the avatars' emotions and face parts, every
// skin picture at its size, wave files the player reads; and the client
// loads every generated scene and avatar.

#include "client/tests/support/ClientTestSupport.h"

#include "client/SceneFigureFactory.h"
#include "client/scene/Avatar.h"
#include "client/services/DirectoryScanner.h"
#include "client/services/ResourcePaths.h"
#include "engine/core/Geometry.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/RenderState.h"
#include "engine/effects/TextureState.h"
#include "platform/mmsystem/WaveFile.h"
#include "platform/paths/Paths.h"
#include "tools/mkcontent/AvatarContent.h"
#include "tools/mkcontent/ContentWriter.h"
#include "tools/mkcontent/GuiPictures.h"
#include "tools/mkcontent/SceneContent.h"
#include "tools/mkcontent/SoundContent.h"

#include <fstream>
#include <set>
#include <sstream>

#include <wx/image.h>

namespace korvanth::client::test {
namespace {

namespace fs = std::filesystem;

// Reads a file's bytes unchanged into a string. A file that cannot be opened gives an empty
// string, which the ad-slot check below turns into a failed assertion rather than a crash.
std::string ReadText(const fs::path& path)
{
    // Binary mode keeps line ends as written, so the trailing-newline check on ad_textures.txt and
    // the hashes of the wave files see each file's exact bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first object of a scene file (loaded with its folder as the working
// folder), or null.
Tnx::RefPointer<Tnx::Object> FirstObject(const fs::path& file)
{
    // Scene files are read with their own folder as the working folder, so the relative picture
    // names inside them resolve beside the file. The previous folder is put back on every path,
    // loaded or not, so later lookups in the same test are not shifted.
    const std::string previous = platform::paths::GetWorkingFolder();
    platform::paths::SetWorkingFolder(file.parent_path().string());
    Tnx::SceneStream stream;
    Tnx::RefPointer<Tnx::Object> first;
    // Only the first object is returned. A failed load or an empty stream leaves the result null,
    // which every caller asserts against.
    if (stream.LoadFile(file.string()) && stream.GetObjectCount() > 0)
        first = stream.GetObjectAt(0);
    platform::paths::SetWorkingFolder(previous);
    return first;
}

// Vertex counts of the "morph_" parts below a node, by name.
void MorphParts(Tnx::Object* object, std::map<std::string, int>& parts)
{
    // A null object, or one that is not a Node, adds nothing; this also ends the recursion at leaf
    // geometry.
    auto* node = object != nullptr ? object->CastTo<Tnx::Node>() : nullptr;
    if (node == nullptr)
        return;
    // Every child is searched after it is checked, so parts are found at any depth. A name seen
    // twice keeps the vertex count of the last one visited, because the map is keyed by name.
    for (int i = 0; i < node->GetQuantity(); ++i) {
        Tnx::Spatial* child = node->GetChild(i);
        if (child == nullptr)
            continue;
        // The name need only contain "morph_", so "head_morph_mouth" counts too. Storing the
        // vertex count means two maps compare equal only when both the names and the counts match.
        if (auto* geometry = child->CastTo<Tnx::Geometry>();
            geometry != nullptr && std::string(child->GetName()).find("morph_") != std::string::npos)
            parts[child->GetName()] = geometry->GetVertexQuantity();
        MorphParts(child, parts);
    }
}

// Every Geometry at or below an object.
void Geometries(Tnx::Object* object, std::vector<Tnx::Geometry*>& found)
{
    // An object is tested as Geometry and as Node separately, so one that were both would be added
    // and still searched below. A null child simply adds nothing.
    if (auto* geometry = object != nullptr ? object->CastTo<Tnx::Geometry>() : nullptr)
        found.push_back(geometry);
    if (auto* node = object != nullptr ? object->CastTo<Tnx::Node>() : nullptr) {
        for (int i = 0; i < node->GetQuantity(); ++i)
            Geometries(node->GetChild(i), found);
    }
}

// Copies exactly GetVertexQuantity positions into a vector, so a snapshot taken before an emotion
// can be compared with == against the mesh after it.
std::vector<Tnx::Vector3> VerticesOf(const Tnx::Geometry& mesh)
{
    return std::vector<Tnx::Vector3>(mesh.GetVertices(), mesh.GetVertices() + mesh.GetVertexQuantity());
}

// Builds the base model's path with backslashes: the name BEE gives "<avatars>\BEE\01_BEE.TNX".
// The 01_ prefix is what separates the base model from the emotion files in the same folder.
std::string AvatarFile(const mkcontent::AvatarInfo& avatar)
{
    return ResourcePaths::Instance().GetAvatarsFolder() + "\\" + avatar.name + "\\01_" + avatar.name + ".TNX";
}

class ContentTest : public ClientFixture {
protected:
    void SetUp() override
    {
        // The flag is set before ClientFixture::SetUp runs, so anything the base setup does with
        // it already sees the generated-content choice.
        generatedContent = true;
        ClientFixture::SetUp();
    }
};

TEST_F(ContentTest, EachSceneFolderHoldsOneSceneOneWalkPathAndAdSlotsOfItsOwnObjects)
{
    // Picture names are collected across all scene folders. A name reused in two different scenes
    // fails just as one reused inside a single folder does.
    std::set<std::string> pictures;
    int scenes = 0;
    for (const mkcontent::SceneInfo& info : mkcontent::Scenes()) {
        const fs::path folder = WorkFolder() / "scenes" / info.folder;
        int tnx = 0;
        int spn = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            // A bool adds as 0 or 1, so each entry counts once toward at most one total. Both
            // letter cases of the extension are accepted here.
            tnx += extension == ".TNX" || extension == ".tnx";
            spn += extension == ".SPN" || extension == ".spn";
            // Only the lower-case .tnf extension is treated as a picture in this loop.
            if (extension == ".tnf") {
                EXPECT_TRUE(pictures.insert(name).second) << "picture name used twice: " << name;
                Tnx::RefPointer<Tnx::Image> image = Tnx::Image::LoadFile(entry.path().string().c_str());
                ASSERT_TRUE(image) << name;
                // Each side must be a power of two on its own: 256 x 64 passes, while 256 x 100
                // fails.
                EXPECT_TRUE(Tnx::Image::IsPowerOfTwo(image->GetWidth()) && Tnx::Image::IsPowerOfTwo(image->GetHeight()))
                    << name;
                // Only RGB888 and RGBA8888 are accepted. The next check then ties RGBA to the one
                // see-through picture.
                EXPECT_TRUE(image->GetType() == Tnx::Image::IT_RGB888 || image->GetType() == Tnx::Image::IT_RGBA8888);
                // Only see-through objects carry alpha.
                EXPECT_EQ(image->GetType() == Tnx::Image::IT_RGBA8888, name == "plaza_glass.tnf") << name;
            }
        }
        // Exactly one scene file and one walk-path file per folder; zero or two both fail.
        EXPECT_EQ(tnx, 1) << info.folder;
        EXPECT_EQ(spn, 1) << info.folder;

        // The model is loaded from the file the scene table names, not from whichever .TNX was
        // counted above.
        Tnx::RefPointer<Tnx::Object> model = FirstObject(folder / info.file);
        ASSERT_TRUE(model) << info.file;
        EXPECT_NE(model->CastTo<Tnx::Spatial>(), nullptr);
        // Each line names a scene object before its first comma. The file must end in a newline so
        // that its last line is complete.
        const std::string slots = ReadText(folder / "ad_textures.txt");
        ASSERT_FALSE(slots.empty());
        EXPECT_EQ(slots.back(), '\n');
        std::istringstream lines(slots);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            // With no comma, find returns npos and substr takes the whole line as the name.
            const std::string node = line.substr(0, line.find(','));
            // FindByName searches the loaded model, so every slot must name an object that exists
            // in its own scene.
            EXPECT_NE(model->FindByName(node.c_str()), nullptr) << line;
            ++count;
        }
        // getline yields no extra empty line after the final newline, so the line count must equal
        // the number of ad nodes the table lists for this scene.
        EXPECT_EQ(count, static_cast<int>(info.adNodes.size()));
        const std::string walk = ReadText(folder / info.walkPath);
        // rfind with position 0 is a starts-with test: the walk-path text must begin with
        // "<folder>=", such as "PLAZA=" for the PLAZA folder.
        EXPECT_EQ(walk.rfind(std::string(info.folder) + "=", 0), 0u) << walk;
        ++scenes;
    }
    // At least two scenes are required; the weighted folder-scan total below also depends on this.
    EXPECT_GE(scenes, 2);
    // The city's path says so in capitals; the default scene sorts first.
    EXPECT_NE(ResourcePaths::Instance().GetDefaultScene().find("PLAZA"), std::string::npos);
    int found = 0;
    // Scans the scenes folder recursively for .tnx files. This is the scanner's view of the
    // scenes, separate from the table walked above.
    DirectoryScanner scanner(ResourcePaths::Instance().GetScenesFolder(), "*.tnx", SCAN_RECURSIVE | SCAN_FILES_ONLY);
    while (const char* path = scanner.Next())
        found += std::string(path).find("CITY") != std::string::npos ? 10 : 1;
    EXPECT_EQ(found, 11);

    // The walk paths give their scenes start points (the plaza's octagon
    // 48 of them).
    WalkPathLibrary library(ResourcePaths::Instance().GetScenesFolder());
    // The lookup uses the scene's full path, written with backslashes, under the scenes folder.
    const WalkPath* plaza = library.Find(ResourcePaths::Instance().GetScenesFolder() + "\\PLAZA\\PLAZA.TNX");
    ASSERT_NE(plaza, nullptr);
    // The plaza's walk path must have 48 free start points before any buddy takes one.
    EXPECT_EQ(plaza->GetFreeCount(), 48u);
}

TEST_F(ContentTest, EveryAvatarHasItsFifteenEmotionsWithMatchingFaceParts)
{
    const std::vector<mkcontent::AvatarInfo>& avatars = mkcontent::Avatars();
    // At least four avatars are needed, because the chooser list below names four.
    ASSERT_GE(avatars.size(), 4u);
    // The chooser's first tool tips, in its order.
    const char* chooser[] = {"70s Guy", "Basketballer", "Breaker", "Diablo"};
    // Only the descriptions are kept, in the catalogue's iteration order. Vector equality also
    // requires exactly four entries.
    AvatarCatalogue catalogue = BuildAvatarCatalogue();
    std::vector<std::string> described;
    for (const auto& [description, path] : catalogue)
        described.push_back(description);
    EXPECT_EQ(described, std::vector<std::string>(std::begin(chooser), std::end(chooser)));

    for (std::size_t k = 0; k < avatars.size(); ++k) {
        const mkcontent::AvatarInfo& avatar = avatars[k];
        // No underscore is allowed in the name, because the emotion files below join the name and
        // the emotion with '_', and the base model uses "01_".
        EXPECT_EQ(avatar.name.find('_'), std::string::npos);
        const fs::path folder = WorkFolder() / "avatars" / avatar.name;
        // desc.txt must be exactly the chooser text plus one newline, such as "70s Guy\n" for the
        // first avatar.
        EXPECT_EQ(ReadText(folder / "desc.txt"), std::string(chooser[k]) + "\n");
        Tnx::RefPointer<Tnx::Object> model = FirstObject(folder / ("01_" + avatar.name + ".TNX"));
        // The base model must load as a Node, since the face parts are searched below it.
        ASSERT_TRUE(model && model->CastTo<Tnx::Node>() != nullptr) << avatar.name;
        std::map<std::string, int> parts;
        MorphParts(model.get(), parts);
        // Exactly two morph parts are allowed, and the next line makes sure they are the mouth and
        // the brow rather than any other pair.
        EXPECT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts.count("morph_mouth") + parts.count("morph_brow"), 2u);
        // A negative bound radius is rejected; zero is allowed.
        EXPECT_TRUE(model->CastTo<Tnx::Spatial>()->worldBound.radius >= 0.0f);
        // Lit through materials, never by vertex colours (a buddy in another
        // scene turns translucent only through its materials), and coloured
        // by the avatar's picture (the client greys the materials out when
        // it adjusts an avatar's lighting).
        auto* textures =
            static_cast<Tnx::TextureState*>(model->CastTo<Tnx::Spatial>()->GetRenderState(Tnx::RenderState::TEXTURE));
        // The root must carry a texture state whose unit 0 texture has an image.
        ASSERT_TRUE(textures != nullptr && textures->Get(0) != nullptr && textures->Get(0)->image) << avatar.name;
        std::vector<Tnx::Geometry*> meshes;
        Geometries(model.get(), meshes);
        // An empty list would let the per-mesh checks pass with nothing checked, so at least one
        // mesh is required.
        ASSERT_FALSE(meshes.empty());
        for (const Tnx::Geometry* mesh : meshes) {
            // For each mesh: no vertex colours, a material state, and a non-null GetTextures(0).
            EXPECT_EQ(mesh->GetColors(), nullptr) << avatar.name << " " << mesh->GetName();
            EXPECT_NE(mesh->GetRenderState(Tnx::RenderState::MATERIAL), nullptr)
                << avatar.name << " " << mesh->GetName();
            EXPECT_NE(mesh->GetTextures(0), nullptr) << avatar.name << " " << mesh->GetName();
        }

        int emotions = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // Skips everything but upper-case .TNX files, and skips the base model. The extension
            // comparison is case-sensitive, so a ".tnx" file would not be counted as an emotion.
            if (entry.path().extension() != ".TNX" || name.rfind("01_", 0) == 0)
                continue;
            EXPECT_EQ(name.find("01_"), std::string::npos) << name;
            ++emotions;
            // Each emotion file is loaded on its own, with its folder as the working folder, like
            // the base model.
            Tnx::RefPointer<Tnx::Object> shape = FirstObject(entry.path());
            ASSERT_TRUE(shape && shape->CastTo<Tnx::Node>() != nullptr) << name;
            std::map<std::string, int> changed;
            MorphParts(shape.get(), changed);
            // The emotion's morph parts must match the base by name and by vertex count, so each
            // emotion bends the same two parts with the same number of vertices.
            EXPECT_EQ(changed, parts) << name;
        }
        // Fifteen emotion files per avatar, as counted from the folder listing.
        EXPECT_EQ(emotions, 15) << avatar.name;
        // Each emotion's file name is the avatar name, then '_', then the emotion in capitals. For
        // avatar BEE, an emotion named "happy" would need BEE_HAPPY.TNX.
        for (const std::string& emotion : mkcontent::EmotionNames()) {
            std::string upper = emotion;
            // Each char goes through unsigned char before toupper, because passing a negative char
            // value to toupper is undefined.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(fs::exists(folder / (avatar.name + "_" + upper + ".TNX"))) << emotion;
        }
    }

    // Pictures are known by name alone: no two of the scenes' and avatars'
    // share one, and each is of a power-of-two size.
    std::set<std::string> pictures;
    // Both trees are walked recursively into one set, so a scene picture and an avatar picture may
    // not share a file name either.
    for (const char* tree : {"scenes", "avatars"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(WorkFolder() / tree)) {
            if (entry.path().extension() != ".tnf")
                continue;
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(pictures.insert(name).second) << "picture name used twice: " << name;
            Tnx::RefPointer<Tnx::Image> image = Tnx::Image::LoadFile(entry.path().string().c_str());
            ASSERT_TRUE(image) << name;
            EXPECT_TRUE(Tnx::Image::IsPowerOfTwo(image->GetWidth()) && Tnx::Image::IsPowerOfTwo(image->GetHeight()))
                << name;
        }
    }
    // The total number of pictures across both trees must exceed the number of avatars.
    EXPECT_GT(pictures.size(), avatars.size());

    Tnx::RefPointer<Tnx::Image> shadow =
        Tnx::Image::LoadFile((WorkFolder() / "avatars" / "shadow_alpha.tnf").string().c_str());
    ASSERT_TRUE(shadow);
    // The shadow is stored as three-byte RGB, so the offsets below step by 3 bytes per pixel.
    EXPECT_EQ(shadow->GetType(), Tnx::Image::IT_RGB888);
    // This is the offset of the centre pixel, with pixels stored row by row at three bytes each.
    // For a 64 x 64 picture it is (32*64 + 32)*3 = 6240; +2 then reads that pixel's third byte.
    const int middle = (shadow->GetHeight() / 2 * shadow->GetWidth() + shadow->GetWidth() / 2) * 3;
    EXPECT_GT(shadow->GetPixels()[middle + 2], 200);
    // The same byte of the top-left pixel must be 0, so the picture is bright in the middle and
    // zero at its first corner.
    EXPECT_EQ(shadow->GetPixels()[2], 0);
}

TEST_F(ContentTest, EverySkinPictureReadsAtItsSizeAndTheViewsBindingSizesHold)
{
    const fs::path gui = WorkFolder() / "textures" / "gui";
    // Each table entry must load from textures/gui at exactly the width and height the table
    // lists.
    for (const mkcontent::GuiPicture& picture : mkcontent::GuiPictureTable()) {
        wxImage image;
        // wxBITMAP_TYPE_ANY lets wxWidgets pick the reader from the file's content.
        ASSERT_TRUE(image.LoadFile((gui / picture.name).string(), wxBITMAP_TYPE_ANY)) << picture.name;
        EXPECT_EQ(image.GetWidth(), picture.width) << picture.name;
        EXPECT_EQ(image.GetHeight(), picture.height) << picture.name;
    }
    // These are the sizes the views rely on. A height of -1 means only the width is checked.
    struct Binding {
        const char* name;
        int width;
        int height;
    } bindings[] = {
        {"BDR_Left.tga", 20, -1}, {"BDR_Right.tga", 21, -1}, {"BDR_Top.tga", 437, 30}, {"IMG_Sep_Render.tga", 396, -1}};
    for (const Binding& binding : bindings) {
        wxImage image((gui / binding.name).string(), wxBITMAP_TYPE_ANY);
        ASSERT_TRUE(image.IsOk()) << binding.name;
        EXPECT_EQ(image.GetWidth(), binding.width);
        if (binding.height >= 0) {
            EXPECT_EQ(image.GetHeight(), binding.height);
        }
    }
    // Sixteen avatar buttons, each with a highlighted variant. %02d pads the number, so k = 7
    // gives avatar_07.tga and avatar_07_hl.tga.
    for (int k = 1; k <= 16; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "avatar_%02d.tga", k);
        EXPECT_TRUE(fs::exists(gui / "avatars" / name)) << name;
        std::snprintf(name, sizeof name, "avatar_%02d_hl.tga", k);
        EXPECT_TRUE(fs::exists(gui / "avatars" / name)) << name;
    }
    // Every border set needs all four sides, each named as the prefix followed by the side; a
    // prefix X needs XLeft.tga, XTop.tga, XRight.tga and XBottom.tga.
    for (const mkcontent::BorderSet& set : mkcontent::BorderSets()) {
        for (const char* side : {"Left", "Top", "Right", "Bottom"})
            EXPECT_TRUE(fs::exists(gui / (set.prefix + side + ".tga"))) << set.prefix << side;
    }
    wxImage about;
    // Loaded explicitly as BMP, then checked for a non-zero width.
    ASSERT_TRUE(about.LoadFile((gui / "BG_About.bmp").string(), wxBITMAP_TYPE_BMP));
    EXPECT_GT(about.GetWidth(), 0);
}

TEST_F(ContentTest, EveryWaveFileIsReadByThePlayerAndTheClientLoadsEverySceneAndAvatar)
{
    // Exactly ten sound names, which the distinct-hash count below also expects.
    ASSERT_EQ(mkcontent::SoundNames().size(), 10u);
    std::set<std::uint64_t> distinct;
    for (const std::string& name : mkcontent::SoundNames()) {
        const std::string bytes = ReadText(WorkFolder() / "sounds" / name);
        std::string error;
        // ParseWave fills error on failure, and the assertion prints it next to the file name.
        const auto clip = platform::mmsystem::ParseWave(bytes, &error);
        ASSERT_TRUE(clip) << name << ": " << error;
        // Hashing the raw bytes catches two files with identical contents: ten names with ten
        // distinct hashes means no two files are the same.
        distinct.insert(std::hash<std::string>()(bytes));
    }
    EXPECT_EQ(distinct.size(), 10u);

    // The real figure factory replaces the fixture's one. It must be in place before Start, and it
    // lives on the stack until the test ends.
    SceneFigureFactory program;
    figureOverride = &program;
    Start();
    ASSERT_NE(client->GetLocalAvatar(), nullptr);
    for (const mkcontent::SceneInfo& info : mkcontent::Scenes()) {
        // The scene path is built with backslashes under the client's scenes folder.
        const std::string path = ResourcePaths::Instance().GetScenesFolder() + "\\" + info.folder + "\\" + info.file;
        EXPECT_TRUE(client->LoadScene(path.c_str())) << path;
        Frame();
        // Neither marker file may exist in the scene folder once the scene has loaded and a frame
        // has run.
        EXPECT_FALSE(fs::exists(WorkFolder() / "scenes" / info.folder / "ImageNotPowerOfTwo.txt"));
        EXPECT_FALSE(fs::exists(WorkFolder() / "scenes" / info.folder / "ImageLoadFailed.txt"));
    }
    for (const mkcontent::AvatarInfo& avatar : mkcontent::Avatars()) {
        const std::string path = AvatarFile(avatar);
        // The avatar is first loaded as the local avatar, which must then be a SceneAvatarFigure
        // that holds every emotion and hangs under the opaque root.
        EXPECT_TRUE(client->LoadAvatar(path.c_str(), true, false)) << path;
        auto* figure = dynamic_cast<SceneAvatarFigure*>(client->GetLocalAvatar());
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->GetAvatar().GetEmotions().GetCount(), mkcontent::EmotionNames().size()) << path;
        EXPECT_EQ(figure->GetNode().GetParent(), client->GetOpaqueRoot());
        Frame();
        // The same file is then loaded as the remote avatar. A frame runs after each load, so both
        // forms are drawn once.
        EXPECT_TRUE(client->LoadAvatar(path.c_str(), false, true)) << path;
        ASSERT_NE(client->GetRemoteAvatar(), nullptr);
        Frame();
    }
    // After all the loads, no message in the debug log may contain "does NOT contain".
    EXPECT_EQ(debug.find("does NOT contain"), std::string::npos) << debug;
}

// Each generated avatar loads as a figure of the scene, with its fifteen
// emotions, and each emotion bends both face parts and gives back their
// shape when it is over.
TEST_F(ContentTest, EveryGeneratedAvatarPlaysEachOfItsEmotions)
{
    // These parents are shared by all avatars; each avatar is detached again at the end of its
    // turn.
    const Tnx::RefPointer<Tnx::Node> parent = new Tnx::Node;
    const Tnx::RefPointer<Tnx::Node> dustParent = new Tnx::Node;
    for (const mkcontent::AvatarInfo& info : mkcontent::Avatars()) {
        // The avatar is given this clock's address, so assigning clock below sets the time it sees
        // before each call.
        float clock = 0.0f;
        const Tnx::RefPointer<LocalAvatar> avatar = new LocalAvatar(&clock);
        // Load receives both parents; the detach at the end shows the avatar ends up below parent.
        ASSERT_TRUE(avatar->Load(AvatarFile(info), parent.get(), dustParent.get())) << info.name;
        EXPECT_EQ(avatar->GetEmotions().GetCount(), mkcontent::EmotionNames().size()) << info.name;
        auto* mouth = dynamic_cast<Tnx::Geometry*>(avatar->FindByName("morph_mouth"));
        auto* brow = dynamic_cast<Tnx::Geometry*>(avatar->FindByName("morph_brow"));
        ASSERT_TRUE(mouth != nullptr && brow != nullptr) << info.name;
        // Snapshots of both parts at rest, compared after each emotion.
        const std::vector<Tnx::Vector3> mouthBase = VerticesOf(*mouth);
        const std::vector<Tnx::Vector3> browBase = VerticesOf(*brow);

        // Each emotion gets its own ten-second slot: it is set at start, must be bent at start + 3
        // and must be back at rest by start + 7.5. The second emotion therefore runs at 20, 23 and
        // 27.5.
        float start = 10.0f;
        for (const std::string& emotion : mkcontent::EmotionNames()) {
            const EmotionSet::Emotion* parts = avatar->GetEmotions().Find(emotion);
            ASSERT_NE(parts, nullptr) << info.name << " " << emotion;
            // Each emotion must bend exactly two parts.
            EXPECT_EQ(parts->size(), 2u) << info.name << " " << emotion;
            clock = start;
            ASSERT_TRUE(avatar->SetEmotion(emotion)) << info.name << " " << emotion;
            clock = start + 3.0f;
            avatar->UpdateWorld(clock, true);
            // Three seconds in, both parts must have moved from their rest shape.
            EXPECT_NE(VerticesOf(*mouth), mouthBase) << info.name << " " << emotion;
            EXPECT_NE(VerticesOf(*brow), browBase) << info.name << " " << emotion;
            clock = start + 7.5f;
            avatar->UpdateWorld(clock, true);
            // By 7.5 seconds, both parts must be back at exactly their rest positions.
            EXPECT_EQ(VerticesOf(*mouth), mouthBase) << info.name << " " << emotion;
            EXPECT_EQ(VerticesOf(*brow), browBase) << info.name << " " << emotion;
            start += 10.0f;
        }
        // Detaching drops parent's reference, so the next avatar is the only one below it.
        parent->DetachChild(avatar.get());
    }
    EXPECT_EQ(debug.find("does NOT contain"), std::string::npos) << debug;
}

} // namespace
} // namespace korvanth::client::test
