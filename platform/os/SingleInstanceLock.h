#pragma once
// The single-instance lock, standing in for a named mutex plus finding the first instance's
// window: a lock file held with flock, and a Unix datagram socket on which the holder receives
// "raise your window" requests from later starts.
//
// Both live in $XDG_RUNTIME_DIR (already private to the user, so no per-session prefix is
// needed), else in /tmp with the user id in the file names. A lock is held by one open lock
// object: a second object in the same process does not get it either.

#include <string>

namespace platform::os {

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();  // releases the lock when held
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries to take the lock of the given name (UTF-8; '/' is replaced in file names). True when
    // this is the first holder: the lock is held until Release or destruction, and raise
    // requests are received. False when another lock object or process holds it
    // (HeldElsewhere() is then true) or when the lock file cannot be created or is not ours.
    bool Acquire(const std::string& name);
    // Drops the lock and stops receiving raise requests. Harmless when not held.
    void Release();

    bool IsHeld() const { return lockFd_ >= 0; }
    // The last Acquire failed because another holder has the lock.
    bool HeldElsewhere() const { return heldElsewhere_; }

    // Asks the holder of the name last passed to Acquire to raise its window. False when no
    // holder listens (it is starting up or gone). Does not wait for the holder.
    bool SignalFirstInstance();

    // Holder only: true when at least one raise request came in since the last call. Never
    // blocks; meant to be called once per tick.
    bool PollRaiseRequest();

    // Where the files of a name live (for tests and diagnostics).
    static std::string LockFilePath(const std::string& name);
    static std::string SocketPath(const std::string& name);

private:
    std::string name_;
    std::string socketPath_;  // bound by this object; unlinked on release
    int lockFd_ = -1;
    int socketFd_ = -1;
    bool heldElsewhere_ = false;
};

}  // namespace platform::os
