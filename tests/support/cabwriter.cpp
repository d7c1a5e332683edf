// Writes a cabinet for the engine's tests: `cabwriter OUT.cab NAME=FILE...` puts each FILE
// into one MSZIP folder under NAME. A file of zeros compresses to almost nothing, so a small
// cabinet can decode to far more than it takes on disk. A program of its own, so that
// building a large cabinet never counts towards the memory of the test that measures.
#include <libgcab.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cabwriter OUT.cab NAME=FILE...\n");
        return 2;
    }
    GError *error = nullptr;
    GCabCabinet *cabinet = gcab_cabinet_new();
    GCabFolder *folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    for (int i = 2; i < argc; ++i) {
        const char *equals = std::strchr(argv[i], '=');
        if (!equals) {
            std::fprintf(stderr, "cabwriter: \"%s\" is not NAME=FILE\n", argv[i]);
            return 2;
        }
        const std::string name(argv[i], size_t(equals - argv[i]));
        GFile *source = g_file_new_for_path(equals + 1);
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
