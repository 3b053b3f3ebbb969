#pragma once
// An X server of the test's own (Xvfb, when installed), for what only shows on a real screen:
// the window system's message boxes. Its screen is small on purpose, so that a box too wide for
// an ordinary screen is too wide for it as well. The server goes with the object.
//
// It shares nothing with another test's: its display number is drawn from far above the ones
// people start servers on by hand (another draw when that one is taken), it does not reset when
// its last client goes (a program connecting just then would be turned away), and it runs in a
// process group of its own that is killed with the object or with the test's process.

#include "support/ProgramRunner.h"

#include <string>
#include <vector>

namespace ZelvTest {

class PrivateXServer {
public:
    static constexpr int kWidth = 1024, kHeight = 768;

    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Running() const { return !display.empty(); }

    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The dialog windows on the screen now (the window system's message boxes). Windows that go
    // while they are looked at are left out; a server that has gone shows none.
    std::vector<Box> Dialogs();
    // A client can connect now.
    bool Reachable() const;

    std::string display;  // ":N", empty when no server runs
    std::string problem;  // why none runs

private:
    void Disconnect();

    program::Process m_server;
    void* m_connection = nullptr;  // the queries' Display, kept open between them
    bool m_lost = false;           // its server went away
};

}  // namespace ZelvTest
