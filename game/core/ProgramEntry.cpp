// Program entry. Until the game object lands this only starts and ends cleanly.
int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return 0;
}
