#pragma once
// A test's own library written as XML text: its definitions document and, when given, its meta
// document read into a definition library; a failure says which of them did not read.

#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"

#include <gtest/gtest.h>

#include <string>

namespace ZelvTest {

inline ::testing::AssertionResult LoadLibraryText(ZelvEngine::DefinitionLibrary& library,
                                                  const std::string& definitions,
                                                  const std::string& meta = {}) {
    const auto doc = ZelvEngine::ParseXmlText(definitions);
    if (!doc) return ::testing::AssertionFailure() << "the definitions do not parse";
    if (!library.LoadDefinitionsFile(*doc))
        return ::testing::AssertionFailure() << "the definitions do not load";
    if (!meta.empty()) {
        const auto m = ZelvEngine::ParseXmlText(meta);
        if (!m) return ::testing::AssertionFailure() << "the meta does not parse";
        library.LoadMeta(*m);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ZelvTest
