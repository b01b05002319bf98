// Entry of the headless edition.
int main() { return 0; }
