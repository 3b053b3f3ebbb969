#include "engine/files/XmlCache.h"

#include "engine/files/FileManager.h"
#include "engine/files/XmlNode.h"

namespace ZelvEngine {

namespace {
XmlCache* g_xmlCache = nullptr;
}

XmlCache::XmlCache() { g_xmlCache = this; }

XmlCache::~XmlCache() {
    for (Entry& e : m_documents) Destroy(e.root);
    m_documents.clear();
    if (g_xmlCache == this) g_xmlCache = nullptr;
}

XmlCache* XmlCache::Get() { return g_xmlCache; }

void XmlCache::Destroy(XmlNode* root) {
    if (!root) return;
    root->SetHeldByCache(false);
    delete root;
}

XmlNode* XmlCache::GetDocument(const WString& fileName, bool keepWhiteSpace) {
    for (const Entry& e : m_documents)
        if (e.fileName == fileName) return e.root;
    FileManager* files = FileManager::Get();
    if (!files) return nullptr;
    std::unique_ptr<XmlNode> root;
    {
        const FileSource file = files->Open(fileName);
        if (file.IsEmpty()) return nullptr;
        root = ParseXmlDocument(file.Data(), file.Size(), keepWhiteSpace);
    }  // the file view goes before the tree is kept
    if (!root) return nullptr;
    root->SetDocumentName(fileName);
    root->SetHeldByCache(true);
    XmlNode* raw = root.release();
    m_documents.push_back({fileName, raw});
    return raw;
}

void XmlCache::RemoveDocument(const WString& fileName) {
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it->fileName == fileName) {
            Destroy(it->root);
            m_documents.erase(it);
            return;
        }
    }
}

}  // namespace ZelvEngine
