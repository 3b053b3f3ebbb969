/*
 * Checks the lookup of names and descriptions in the descriptions file, and the new-animal notice
 * that shows them. The first fixture gives each test a folder of texts, into which the test writes
 * the file before looking anything up. The notice's fixture builds on it: it writes a good file,
 * opens the screen with three animals and collects the answers of its closed event.
 */
#include "ScreensTestSupport.h"

#include "engine/core/Random.h"
#include "engine/scene/TextInstance.h"
#include "game/screens/Descriptions.h"
#include "game/screens/NewAnimalScreen.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

// The entries are chosen for their edges: "idFox" stands twice, "idfox" differs only in case, and
// "idOwl" has neither name nor description.
const char kDescriptions[] =
    "<Descriptions>"
    "<Animals>"
    "<Animal id=\"idFox\" name=\"Red fox\" description=\"Sly.\"/>"
    "<Animal id=\"idfox\" name=\"lower\"/>"
    "<Animal id=\"idFox\" name=\"Second fox\"/>"
    "<Animal id=\"idOwl\"/>"
    "</Animals>"
    "<Upgrades><Upgrade id=\"upgrade1\" name=\"Pier\"/></Upgrades>"
    "<AnimalNotifications><Notification/></AnimalNotifications>"
    "</Descriptions>";

class DescriptionsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The texts are laid over the base fixture's folder, so they are made after its SetUp and
        // dropped before its TearDown.
        texts.emplace(folder);
    }
    void TearDown() override {
        texts.reset();
        ScreenTest::TearDown();
    }
    void WriteDescriptions(const std::string& text) { texts->Write(kDescriptionsFile, text); }
    std::optional<FolderTexts> texts;
};

TEST_F(DescriptionsTest, FirstExactIdWinsAndMissingTextsReadNotFound) {
    WriteDescriptions(kDescriptions);
    const struct {
        const char16_t* section;
        const char16_t* id;
        const char16_t* name;  // null: no entry
        const char16_t* description;
    } cases[] = {
        {u"Animals/Animal", u"idFox", u"Red fox", u"Sly."},
        {u"Animals/Animal", u"idFOX", nullptr, nullptr},  // case differs: no entry
        {u"Animals/Animal", u"idOwl", u"Not found", u"Not found"},
        {u"Animals/Animal", u"idBear", nullptr, nullptr},
        {u"Upgrades/Upgrade", u"upgrade1", u"Pier", u"Not found"},
        {u"Upgrades/Upgrade", u"idFox", nullptr, nullptr},  // another section's id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToNarrow(c.id));
        const XmlNode* entry = FindDescription(c.section, c.id);
        // Compares presence with presence: a null name in the table demands that no entry is
        // found, which is not the same as an entry whose text reads "Not found".
        ASSERT_EQ(entry != nullptr, c.name != nullptr);
        if (!entry) continue;
        EXPECT_EQ(DescriptionText(*entry, u"name"), c.name);
        EXPECT_EQ(DescriptionText(*entry, u"description"), c.description);
    }
    EXPECT_NE(FindUpgradeDescription(u"upgrade1"), nullptr);
    // An animal is asked for by its bare name, "Fox", and found under "idFox", while an upgrade is
    // asked for by its full id.
    EXPECT_NE(FindAnimalDescription(u"Fox"), nullptr);
}

TEST_F(DescriptionsTest, MissingOrDamagedFileFindsNothing) {
    // Nothing has been written yet, so this is the case of no file at all.
    EXPECT_EQ(FindAnimalDescription(u"Fox"), nullptr);
    // The damaged texts are an unclosed tag, stray bytes before a bracket, the good text cut after
    // 40 characters (inside the first id, before its closing quote) and an empty file.
    for (const std::string& text :
         {std::string("<Descriptions><Animals><Animal id=\"idFox\""), std::string("\xff\xfe<"),
          std::string(kDescriptions, 40), std::string()}) {
        WriteDescriptions(text);
        EXPECT_EQ(FindAnimalDescription(u"Fox"), nullptr);
    }
}

// The notice: slot 1 names the fox with a drawn picture, slot 2 (no entry) and slot 3 (a
// picture movie without frames) keep their content.
class NewAnimalScreenTest : public DescriptionsTest {
protected:
    void SetUp() override {
        DescriptionsTest::SetUp();
        WriteDescriptions(kDescriptions);
    }
    NewAnimalScreen* OpenNotice(bool withOk) {
        std::vector<Child> children = {
            {"Animal1", "slot", 0, 0}, {"Animal2", "slot", 0, 40}, {"Animal3", "bare", 0, 80}};
        // The notice has either an OK button or a plain hit box, never both, since the button
        // decides which clicks close it.
        children.push_back(withOk ? Child{"OkButton", "btn", 200, 200} : Child{"face", "hit", 200, 200});
        Load(
            "<Definition type=\"movie\" name=\"pictures\" length=\"7\" fps=\"60\"><Event frame=\"0\" type=\"stop\"/></Definition>\n"
            "<Definition type=\"movie\" name=\"empty\" length=\"0\" fps=\"60\"/>\n" +
                Movie("slot", {}, {{"Description", "pictures", 0, 0}}, TextTrack("Name", 1, 5)) +
                Movie("bare", {}, {{"Description", "empty", 0, 0}}, TextTrack("Name", 1, 5)) +
                Movie("NewAnimalScreen", {"show", "hide"}, children),
            MetaClass("NewAnimalScreen", "NewAnimalScreen"));
        auto* notice = Open<NewAnimalScreen>(u"NewAnimalScreen");
        if (!notice) return nullptr;
        // The animals are handed over after opening but before the first step, so the slots get
        // filled during the two steps below. The seed is set before them too, which makes the
        // drawn picture the same in each run.
        notice->GetNewAnimals() = {{u"Fox"}, {u"Bear"}, {u"Fox"}};
        notice->GetClosedEvent().Add(QZ::MakeMethodDelegate2(this, &NewAnimalScreenTest::OnClosed));
        Rand15::ThreadInstance().Seed(7);
        Step(2);
        return notice;
    }
    // Keeps every answer instead of the last one, so a second closing would show up as a second
    // entry.
    void OnClosed(Handle_IMovie, bool answer) { closed.push_back(answer); }
    std::vector<bool> closed;
};

TEST_F(NewAnimalScreenTest, NamesKnownAnimalsAndClosesOnOk) {
    NewAnimalScreen* notice = OpenNotice(true);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Find<Instance_Text>(*notice, u"Animal1.Name")->GetText(), u"Red fox");
    // The picture movie has 7 frames, 0 to 6, and any of them is accepted.
    EXPECT_LT(Find<Instance_Movie>(*notice, u"Animal1.Description")->GetFrame(), 7u);
    EXPECT_EQ(Find<Instance_Text>(*notice, u"Animal2.Name")->GetText(), u"");
    // The fox is named here as in slot 1; only the picture is left alone, as a movie of length 0
    // has no frame to go to.
    EXPECT_EQ(Find<Instance_Text>(*notice, u"Animal3.Name")->GetText(), u"Red fox");
    EXPECT_EQ(Find<Instance_Movie>(*notice, u"Animal3.Description")->GetFrame(), 0u);

    ui.OnMouseDown(0, 0);  // with an OK button a click elsewhere does nothing
    ui.OnMouseUp(0, 0);
    Step(10);
    EXPECT_TRUE(IsOpen(u"NewAnimalScreen"));
    Click(Find<Instance_Base>(*notice, u"OkButton"));
    Step(30);
    EXPECT_FALSE(IsOpen(u"NewAnimalScreen"));
    EXPECT_EQ(closed, (std::vector<bool>{false}));
}

TEST_F(NewAnimalScreenTest, WithoutOkAnyLeftClickClosesOnce) {
    NewAnimalScreen* notice = OpenNotice(false);
    ASSERT_NE(notice, nullptr);
    // All three clicks come before the steps that let the notice go, so the later two reach a
    // notice already closing and must not report again.
    for (int i = 0; i < 3; ++i) Click(Find<Instance_Base>(*notice, u"face"));
    Step(30);
    EXPECT_FALSE(IsOpen(u"NewAnimalScreen"));
    EXPECT_EQ(closed, (std::vector<bool>{false}));
}

}  // namespace
