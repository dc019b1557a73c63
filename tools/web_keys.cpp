// Writes the web page's key table: the browser's names of the keys that
// reach the program other than as typed text, in the order of the PC key
// table (platform/pc_keys.h), whose positions the page hands the web host.
//
//   glyvanta_web_keys OUTPUT.js
#include <cstdio>
#include <fstream>

#include "platform/pc_keys.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyvanta_web_keys OUTPUT.js\n");
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Made by glyvanta_web_keys from platform/pc_keys.h; do not edit.\n"
        << "// The PC key table's keys by their browser names, in its order.\n"
        << "export const pcKeys = [";
    const char* separator = "";
    for (const glyvanta::platform::PcKey& key : glyvanta::platform::pc_keys) {
        out << separator << '"' << key.name << '"';
        separator = ", ";
    }
    out << "];\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "glyvanta_web_keys: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
