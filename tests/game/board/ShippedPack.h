#pragma once
// The shipped pack as the level tests take it: the libraries a level needs read from their
// archives into the interface's definitions, and the level table from the program's folder.

#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/ZipSource.h"
#include "engine/ui/UserInterface.h"
#include "framework/FileDataStream.h"
#include "game/core/LevelData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace BoardTest {

// Mounts each library's archive under its name, loads its definitions, then the level table.
inline ::testing::AssertionResult LoadShippedLevels(ZelvEngine::FileManager& files, ZelvEngine::XmlCache& cache,
                                                    ZelvEngine::UserInterface& ui,
                                                    const std::filesystem::path& bin,
                                                    std::initializer_list<const char16_t*> libs) {
    using namespace ZelvEngine;
    for (const char16_t* lib : libs) {
        const std::string archive = (bin / (WideToNarrow(lib) + ".dat")).string();
        if (!files.AddSource(new FSCompressedSource(NarrowToWide(archive), lib)) || !files.SetOverride(lib))
            return ::testing::AssertionFailure() << "cannot mount " << archive;
        cache.RemoveDocument(u"libraries.xml");
        cache.RemoveDocument(u"libraries_meta.xml");
        const XmlNode* libraries = cache.GetDocument(u"libraries.xml");
        const bool loaded = libraries && ui.GetDefinitionLibrary()->Load(
                                             lib, nullptr, libraries, cache.GetDocument(u"libraries_meta.xml"), false);
        files.ClearOverride();
        if (!loaded) return ::testing::AssertionFailure() << "cannot load the definitions of " << archive;
    }
    auto in = QZ::HGENS::CDataInputStream::Create();
    if (!in->Open((bin / "leveldata.bin").string()) || !LoadLevelData(*in))
        return ::testing::AssertionFailure() << "cannot read " << (bin / "leveldata.bin");
    return ::testing::AssertionSuccess();
}

}  // namespace BoardTest
