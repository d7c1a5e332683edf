// Benchmark: a large download that computes its MD5 digest, against curl piped to md5sum.
#include "bench/download/downloadbench.h"

int main(int argc, char *argv[])
{
    return DownloadBench::run(argc, argv, true);
}
