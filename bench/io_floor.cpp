// The I/O floor of a conversion: reads the input whole and writes given output bytes to a file and to standard output.
//
// It does what a conversion cannot avoid and nothing else: no number is
// scanned, converted or formatted. Timed against the program on the same
// input, with the program's own result as the bytes to write, the ratio of
// the two shows how much the program's work adds to its bare I/O.
//
// Usage: corvalen_io_floor INPUT EXPECTED_OUTPUT OUTPUT
#include <cstdio>
#include <vector>

namespace {

bool readWhole(const char* name, std::vector<char>& bytes) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    return std::fclose(file) == 0 && ok;
}

bool writeWhole(std::FILE* file, const std::vector<char>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: corvalen_io_floor INPUT EXPECTED_OUTPUT OUTPUT\n", stderr);
        return 2;
    }
    std::vector<char> input;
    std::vector<char> expected;
    if (!readWhole(argv[1], input) || !readWhole(argv[2], expected)) {
        std::fputs("corvalen_io_floor: cannot read the input or the expected output\n", stderr);
        return 1;
    }
    std::FILE* output = std::fopen(argv[3], "wb");
    if (output == nullptr) return 1;
    const bool written = writeWhole(output, expected) && std::fclose(output) == 0;
    const bool shown = writeWhole(stdout, expected) && std::fflush(stdout) == 0;
    return written && shown ? 0 : 1;
}
