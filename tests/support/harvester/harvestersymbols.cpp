// Renames the placeholder symbol of the test harvester to "_runHarvester@4" in the linked
// library. The two names have the same length and the same GNU hash, so the library's string
// and hash tables stay valid and the dynamic loader finds the new name.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string Placeholder = "_runHarvesteq_v";
const std::string Exported = "_runHarvester@4";

std::uint32_t gnuHash(const std::string &name)
{
    std::uint32_t hash = 5381;
    for (unsigned char c : name)
        hash = hash * 33 + c;
    return hash;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: harvestersymbols <library>\n");
        return 2;
    }
    if (Placeholder.size() != Exported.size() || gnuHash(Placeholder) != gnuHash(Exported)) {
        std::fprintf(stderr, "harvestersymbols: the placeholder does not match the exported name\n");
        return 1;
    }
    std::string data;
    {
        std::ifstream in(argv[1], std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Names are zero-terminated in the string tables.
    const std::string from = Placeholder + '\0';
    const std::string to = Exported + '\0';
    int renamed = 0;
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + to.size())) {
        data.replace(at, to.size(), to);
        ++renamed;
    }
    if (renamed == 0) {
        if (data.find(to) != std::string::npos)
            return 0; // renamed by an earlier run
        std::fprintf(stderr, "harvestersymbols: %s has no placeholder symbol\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    return out ? 0 : 1;
}
