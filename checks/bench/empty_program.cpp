// The baseline for start-up: a C++ program that does nothing, linked statically.
int main() { return 0; }
