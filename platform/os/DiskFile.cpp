#include "platform/os/DiskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>
#include <vector>

namespace platform::os {

namespace {

WriteFaultHook g_writeFault;
// The path behind a descriptor, for the fault hook only.
std::string PathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::vector<char> buf(4096);
    const ssize_t n = readlink(link, buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

DiskFile::Error ErrorFromErrno(int e) {
    if (e == ENOENT) return DiskFile::Error::PathNotFound;
    return DiskFile::Error::Other;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

PathKind QueryPath(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? PathKind::Missing : PathKind::Error;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    const int dir = open(ParentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);  // the rename is done; a failed folder flush only weakens durability
        close(dir);
    }
    return true;
}

std::unique_ptr<DiskFile> DiskFile::OpenRead(const std::string& path, Error* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno == ENOENT ? Error::NotFound : Error::Other;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        if (error) *error = Error::Other;
        return nullptr;
    }
    if (error) *error = Error::None;
    return std::unique_ptr<DiskFile>(new DiskFile(fd));
}

std::unique_ptr<DiskFile> DiskFile::Create(const std::string& path, Error* error) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = ErrorFromErrno(errno);
        return nullptr;
    }
    if (error) *error = Error::None;
    return std::unique_ptr<DiskFile>(new DiskFile(fd));
}

DiskFile::~DiskFile() { close(m_fd); }

int64_t DiskFile::Size() const {
    struct stat st;
    if (fstat(m_fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool DiskFile::ReadAll(void* dest, size_t count) {
    auto* p = static_cast<uint8_t*>(dest);
    while (count > 0) {
        const ssize_t n = read(m_fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool DiskFile::WriteAll(const void* source, size_t count) {
    size_t allowed = count;
    if (g_writeFault) allowed = g_writeFault(PathOfFd(m_fd), count);
    const auto* p = static_cast<const uint8_t*>(source);
    size_t left = allowed < count ? allowed : count;
    while (left > 0) {
        const ssize_t n = write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return allowed >= count;
}

bool DiskFile::Sync() { return fsync(m_fd) == 0; }

void SetWriteFaultHook(WriteFaultHook hook) { g_writeFault = std::move(hook); }

}  // namespace platform::os
