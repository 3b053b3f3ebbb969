#include "framework/FileDataStream.h"

#include "engine/files/ContentPath.h"
#include "platform/os/DiskFile.h"
#include "platform/os/FileIo.h"

#include <algorithm>
#include <cstring>

namespace QZ {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

bool ResolveGamePath(const ZelvEngine::WString& path, std::string& resolved) {
    if (path.empty()) return false;
    if (ZelvEngine::ResolveLocationNoCase(path, resolved)) return true;
    // A new file: resolve its folder, keep its name.
    const size_t cut = path.find_last_of(u"\\/");
    const ZelvEngine::WString name = cut == ZelvEngine::WString::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == u"." || name == u"..") return false;
    std::string folder;
    if (cut == ZelvEngine::WString::npos) {
        folder.clear();
    } else if (cut == 0) {
        folder = "/";
    } else if (!ZelvEngine::ResolveLocationNoCase(path.substr(0, cut), folder)) {
        return false;
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    resolved = folder + ZelvEngine::WideToNarrow(name);
    return true;
}

namespace HGENS {

// ---------------------------------------------------------------------------------------------
// CDataInputStream

CDataInputStream::CDataInputStream() = default;
CDataInputStream::~CDataInputStream() = default;

THolder<CDataInputStream> CDataInputStream::Create() {
    return THolder<CDataInputStream>(new CDataInputStream());
}

bool CDataInputStream::Open(const std::string& path) { return Open(ZelvEngine::NarrowToWide(path)); }

bool CDataInputStream::Open(const ZelvEngine::WString& path) {
    Close();
    std::string local;
    auto file = std::make_unique<platform::os::ReadOnlyFile>();
    uint64_t size = 0;
    if (!ResolveGamePath(path, local) || !file->Open(local) || !file->Size(size)) {
        SetFailed();
        return false;
    }
    m_file = std::move(file);
    m_size = size;
    ClearFailed();
    return true;
}

bool CDataInputStream::IsOpen() const { return m_file != nullptr; }

void CDataInputStream::Close() {
    m_file.reset();
    m_size = 0;
    m_fileOffset = 0;
    m_buffer.clear();
    m_bufferPos = m_bufferEnd = 0;
}

uint64_t CDataInputStream::Remaining() const {
    if (IsFailed() || !m_file) return 0;
    return (m_bufferEnd - m_bufferPos) + (m_size - m_fileOffset);
}

bool CDataInputStream::Fill() {
    if (!m_file || IsFailed() || m_fileOffset >= m_size) return false;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kBufferSize, m_size - m_fileOffset));
    m_buffer.resize(kBufferSize);
    if (!m_file->ReadAt(m_fileOffset, m_buffer.data(), count)) {
        // The file changed or broke under us: what is left cannot be trusted.
        SetFailed();
        return false;
    }
    m_fileOffset += count;
    m_bufferPos = 0;
    m_bufferEnd = count;
    return true;
}

uint32_t CDataInputStream::Read(void* buffer, uint32_t n) {
    auto* dest = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n && !IsFailed()) {
        if (m_bufferPos == m_bufferEnd && !Fill()) break;
        const size_t chunk = std::min<size_t>(n - done, m_bufferEnd - m_bufferPos);
        std::memcpy(dest + done, m_buffer.data() + m_bufferPos, chunk);
        m_bufferPos += chunk;
        done += static_cast<uint32_t>(chunk);
    }
    if (done < n) SetFailed();
    return n;
}

uint32_t CDataInputStream::Skip(uint32_t n) {
    uint32_t done = 0;
    while (done < n && !IsFailed()) {
        if (m_bufferPos == m_bufferEnd && !Fill()) break;
        const size_t chunk = std::min<size_t>(n - done, m_bufferEnd - m_bufferPos);
        m_bufferPos += chunk;
        done += static_cast<uint32_t>(chunk);
    }
    return done;
}

// ---------------------------------------------------------------------------------------------
// CDataOutputStream

CDataOutputStream::CDataOutputStream() = default;

CDataOutputStream::~CDataOutputStream() { Close(); }

THolder<CDataOutputStream> CDataOutputStream::Create() {
    return THolder<CDataOutputStream>(new CDataOutputStream());
}

bool CDataOutputStream::Open(const ZelvEngine::WString& path) {
    Close();
    std::string target;
    if (!ResolveGamePath(path, target)) {
        SetFailed();
        return false;
    }
    std::string temp = target + ".sxs";
    auto file = platform::os::DiskFile::Create(temp);
    if (!file) {
        SetFailed();
        return false;
    }
    m_file = std::move(file);
    m_target = std::move(target);
    m_temp = std::move(temp);
    m_writeFailed = false;
    ClearFailed();
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    return true;
}

bool CDataOutputStream::IsOpen() const { return m_file != nullptr; }

bool CDataOutputStream::Flush() {
    if (!m_buffer.empty() && !m_writeFailed && !m_file->WriteAll(m_buffer.data(), m_buffer.size()))
        m_writeFailed = true;
    m_buffer.clear();
    return !m_writeFailed;
}

uint32_t CDataOutputStream::Write(const void* buffer, uint32_t n) {
    if (!m_file) {
        SetFailed();
        return n;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (m_buffer.size() + n > kBufferSize) Flush();
    if (n >= kBufferSize) {
        if (!m_writeFailed && !m_file->WriteAll(bytes, n)) m_writeFailed = true;
    } else {
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
    }
    if (m_writeFailed) SetFailed();
    return n;
}

bool CDataOutputStream::Close() {
    if (!m_file) return false;
    bool ok = Flush() && m_file->Sync();
    m_file.reset();
    // The target is replaced only by a complete file; a failed save keeps the previous one.
    if (ok) ok = platform::os::ReplaceFile(m_temp, m_target);
    if (!ok) {
        platform::os::RemoveFile(m_temp);
        SetFailed();
    }
    m_target.clear();
    m_temp.clear();
    return ok;
}

}  // namespace HGENS

}  // namespace QZ
