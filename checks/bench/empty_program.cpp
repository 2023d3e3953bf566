// The baseline for start-up: a C++ program that does nothing, linked as vesk is.
int main() { return 0; }
