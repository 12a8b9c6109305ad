// Prints the six cases of names, posts and unit names, for trying the declension library
// and for measuring it.
//
//   padeg [fio|post|office] [FILE...]
//
// Reads lines of UTF-8 text from the files (or standard input). A line is either a text of
// the kind given on the command line (fio when none is given) or "KIND<TAB>TEXT". Prints, for
// each line, the nominative, genitive, dative, accusative, instrumental and prepositional,
// tab-separated; a case the library refuses is printed as "#" and its result code.
#include "cp1251.h"
#include "padeg.h"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Export = int32_t (*)(const char *, int32_t, char *, int32_t *);

Export exportFor(const std::string &kind) {
    if (kind == "fio") return &GetFIOPadegFSAS;
    if (kind == "post") return &GetAppointmentPadeg;
    if (kind == "office") return &GetOfficePadeg;
    return nullptr;
}

void declineLine(std::string line, Export defaultExport, std::ostream &out) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Export fn = defaultExport;
    const auto tab = line.find('\t');
    if (tab != std::string::npos) {
        if (Export e = exportFor(line.substr(0, tab))) {
            fn = e;
            line = line.substr(tab + 1);
        }
    }
    const std::string input = cp1251::encode(cp1251::fromUtf8(line));
    for (int c = 1; c <= 6; ++c) {
        std::vector<char> buffer(input.size() * 2 + 64);
        int32_t length = static_cast<int32_t>(buffer.size());
        const int32_t rc = fn(input.c_str(), c, buffer.data(), &length);
        if (c > 1) out << '\t';
        if (rc == 0)
            out << cp1251::toUtf8(cp1251::decode(std::string_view(buffer.data(), length)));
        else
            out << '#' << rc;
    }
    out << '\n';
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Export fn = &GetFIOPadegFSAS;
    if (!args.empty() && (args.front() == "-h" || args.front() == "--help")) {
        std::cout << "usage: padeg [fio|post|office] [FILE...]\n"
                     "Reads UTF-8 lines (TEXT or KIND<TAB>TEXT) and prints their six cases, tab-separated.\n";
        return 0;
    }
    if (!args.empty()) {
        if (Export e = exportFor(args.front())) {
            fn = e;
            args.erase(args.begin());
        }
    }
    std::string line;
    if (args.empty()) {
        while (std::getline(std::cin, line))
            declineLine(line, fn, std::cout);
        return 0;
    }
    int status = 0;
    for (const auto &name : args) {
        std::ifstream in(name);
        if (!in) {
            std::cerr << "padeg: cannot read " << name << '\n';
            status = 1;
            continue;
        }
        while (std::getline(in, line))
            declineLine(line, fn, std::cout);
    }
    return status;
}
