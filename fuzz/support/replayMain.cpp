// replayMain.cpp -- runs a fuzz harness once over every file of the folders or files it is given,
// so the saved corpora replay in a normal build without a fuzzing compiler
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const fs::directory_entry& e : fs::directory_iterator(argv[i], ec)) {
                if (e.is_regular_file())
                    files.push_back(fs::absolute(e.path()).string());
            }
        } else if (fs::is_regular_file(argv[i], ec)) {
            files.push_back(fs::absolute(argv[i]).string());
        } else {
            std::fprintf(stderr, "replay: no file or folder %s\n", argv[i]);
            return 1;
        }
    }
    // Absolute, since a harness may change the working directory when it starts.
    std::sort(files.begin(), files.end());
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return files.empty() ? 1 : 0;
}
