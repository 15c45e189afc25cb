#pragma once
// The plain loops of bench_query compiled for AVX2 processors (-O3
// -march=x86-64-v3): what a caller building for such machines would get.
// Call them only where plainLoopV3Runs() is true.
bool plainLoopV3Runs();
int plainAndCountV3(const unsigned char* a, const unsigned char* b, int n, unsigned char* out);
void plainOrV3(const unsigned char* a, const unsigned char* b, int n, unsigned char* out);
void plainNotV3(const unsigned char* a, int n, unsigned char* out);
