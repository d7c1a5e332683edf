// Writes a demo package's lesson data: BYTES pseudo-random bytes drawn from SEED, the same
// bytes for the same seed on every build. Compression gains nothing on them, so a package
// is as large as the data it lays, as the suite's real packages are.
//
// Usage: corrimand-lessondata SEED BYTES FILE
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// FNV-1a over the seed text: the generator's starting state.
std::uint64_t stateOf(const char *seed)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(seed); *c; ++c) {
        hash ^= *c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// SplitMix64: fast, and its output passes for random with any state.
std::uint64_t next(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SEED BYTES FILE\n", argv[0]);
        return 2;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long long total = std::strtoull(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0') {
        std::fprintf(stderr, "%s: not a byte count: %s\n", argv[0], argv[2]);
        return 2;
    }
    std::FILE *out = std::fopen(argv[3], "wb");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3], std::strerror(errno));
        return 1;
    }
    std::uint64_t state = stateOf(argv[1]);
    std::vector<unsigned char> buffer(1 << 16);
    unsigned long long left = total;
    while (left > 0) {
        for (std::size_t i = 0; i < buffer.size(); i += 8) {
            const std::uint64_t word = next(state);
            std::memcpy(buffer.data() + i, &word, 8);
        }
        const std::size_t count = left < buffer.size() ? std::size_t(left) : buffer.size();
        if (std::fwrite(buffer.data(), 1, count, out) != count) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3], std::strerror(errno));
            std::fclose(out);
            return 1;
        }
        left -= count;
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3], std::strerror(errno));
        return 1;
    }
    return 0;
}
