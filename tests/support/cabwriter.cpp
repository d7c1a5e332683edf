// Writes a cabinet for the engine's tests: `cabwriter OUT.cab NAME=FILE...` puts each FILE
// into one MSZIP folder under NAME, in the order given; `@LIST` stands for the NAME=FILE
// lines of the file LIST (for more entries than a command line takes). A file of zeros
// compresses to almost nothing, so a small cabinet can decode to far more than it takes on
// disk. A program of its own, so that building a large cabinet never counts towards the
// memory of the test that measures.
#include <libgcab.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cabwriter OUT.cab NAME=FILE|@LIST...\n");
        return 2;
    }
    std::vector<std::string> entries;
    for (int i = 2; i < argc; ++i) {
        if (argv[i][0] != '@') {
            entries.emplace_back(argv[i]);
            continue;
        }
        std::ifstream list(argv[i] + 1);
        if (!list) {
            std::fprintf(stderr, "cabwriter: cannot read %s\n", argv[i] + 1);
            return 2;
        }
        for (std::string line; std::getline(list, line);) {
            if (!line.empty())
                entries.push_back(line);
        }
    }
    // The compressor takes and frees its window for every block: without this the heap's
    // top is given back and taken again each time (minutes for tens of thousands of files).
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    GError *error = nullptr;
    GCabCabinet *cabinet = gcab_cabinet_new();
    GCabFolder *folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    for (const std::string &argument : entries) {
        const size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "cabwriter: \"%s\" is not NAME=FILE\n", argument.c_str());
            return 2;
        }
        const std::string name = argument.substr(0, equals);
        GFile *source = g_file_new_for_path(argument.c_str() + equals + 1);
        GCabFile *entry = gcab_file_new_with_file(name.c_str(), source);
        if (!gcab_folder_add_file(folder, entry, FALSE, nullptr, &error)) {
            std::fprintf(stderr, "cabwriter: %s\n", error->message);
            return 1;
        }
        g_object_unref(entry);
        g_object_unref(source);
    }
    if (!gcab_cabinet_add_folder(cabinet, folder, &error)) {
        std::fprintf(stderr, "cabwriter: %s\n", error->message);
        return 1;
    }
    GFile *target = g_file_new_for_path(argv[1]);
    GFileOutputStream *output = g_file_replace(target, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error);
    if (!output || !gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(output), nullptr, nullptr, nullptr, &error)
        || !g_output_stream_close(G_OUTPUT_STREAM(output), nullptr, &error)) {
        std::fprintf(stderr, "cabwriter: %s\n", error ? error->message : "cannot write");
        return 1;
    }
    g_object_unref(output);
    g_object_unref(target);
    g_object_unref(folder);
    g_object_unref(cabinet);
    return 0;
}
