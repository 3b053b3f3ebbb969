#pragma once
// The process's cache of parsed content documents: each file is read through the file manager
// and parsed once, and its root is handed out until the document is removed. Main thread only.

#include "engine/core/EngineString.h"

#include <vector>

namespace ZelvEngine {

class XmlNode;

class XmlCache {
public:
    // Sets the global pointer.
    XmlCache();
    // Destroys every cached document and clears the global pointer.
    ~XmlCache();
    XmlCache(const XmlCache&) = delete;
    XmlCache& operator=(const XmlCache&) = delete;

    // The live cache, or null.
    static XmlCache* Get();

    // The root of the document named fileName (exact, case-sensitive key), loaded through the
    // file manager on the first request. Null when the file is missing, shorter than 3 bytes,
    // UTF-16BE, malformed or without a root element (a failure is not cached). The cache keeps
    // ownership; the pointer is valid until RemoveDocument(fileName) or the cache's end.
    // keepWhiteSpace switches the parser's white-space condensing off for the whole process,
    // for good.
    XmlNode* GetDocument(const WString& fileName, bool keepWhiteSpace = false);
    // Destroys the cached document of that name, if any; the next request reads the file again.
    void RemoveDocument(const WString& fileName);

    size_t DocumentCount() const { return m_documents.size(); }

private:
    struct Entry {
        WString fileName;
        XmlNode* root;  // owned
    };
    static void Destroy(XmlNode* root);

    std::vector<Entry> m_documents;
};

}  // namespace ZelvEngine
