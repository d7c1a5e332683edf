// Benchmark: a large download through the queue against curl.
#include "bench/download/downloadbench.h"

int main(int argc, char *argv[])
{
    return DownloadBench::run(argc, argv, false);
}
