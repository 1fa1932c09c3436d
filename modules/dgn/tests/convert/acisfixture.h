// The ACIS builders' tests: the text items of a toolkit data buffer, a body to build faces into,
// and ezdxf's reading of SAT text (the kit's own check script).
#pragma once

#include "convert/acisconverter.h"
#include "convert/acisstream.h"
#include "convert/convertfixture.h"

#include "../../../filtercore/tests/commandtest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace acisfixture {

// The bytes of a buffer, and its text items (each text followed by CR LF).
inline std::string BufferBytes(const TkDataBuffer* buffer) {
    std::string bytes(TkDataBufferSize(buffer), '\0');
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    if (!reader) return {};
    bytes.resize(TkReadData(reader, bytes.data(), bytes.size()));
    TkCloseDataBuffer(reader);
    return bytes;
}

inline std::vector<std::string> Items(const TkDataBuffer* buffer) {
    const std::string bytes = BufferBytes(buffer);
    std::vector<std::string> items;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            items.push_back("<unterminated>" + bytes.substr(at));
            break;
        }
        items.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return items;
}

// A container holding one body, lump and shell.
struct Body {
    ACIS::Container container;
    ACIS::Shell* shell;

    Body() {
        auto* body = container.Make<ACIS::Body>();
        auto* lump = container.Make<ACIS::Lump>();
        shell = container.Make<ACIS::Shell>();
        body->AddLump(lump);
        lump->AddShell(shell);
    }
    std::vector<ACIS::Face*> Faces() const {
        std::vector<ACIS::Face*> faces;
        for (ACIS::Face* f = shell->face; f; f = f->next)
            faces.push_back(f);
        return faces;
    }
};

inline size_t LoopCount(const ACIS::Face* face) {
    size_t n = 0;
    for (const ACIS::Loop* l = face->loop; l; l = l->next)
        ++n;
    return n;
}

inline size_t CoedgeCount(const ACIS::Loop* loop) {
    size_t n = 0;
    const ACIS::Coedge* c = loop->coedge;
    do {
        ++n;
        c = c->next;
    } while (c && c != loop->coedge && n < 1000000);
    return n;
}

inline bool HaveEzdxf() {
    std::string out;
    if (translatortest::RunCommand("/usr/bin/python3 -c \"import ezdxf.acis.api\"", out) == 0) return true;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") ADD_FAILURE() << "ezdxf is missing (installed by .ci/install)";
    return false;
}

inline std::string WriteScratch(const std::string& name, const std::string& bytes) {
    // One folder per test process, removed when the process ends.
    static const struct Scratch {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("gx-acis-" + std::to_string(getpid()));
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } scratch;
    const auto& dir = scratch.dir;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// ezdxf's report on the files (toolkits/sat/tests/ezdxf_sat.py).
inline std::string EzdxfReport(const std::vector<std::string>& paths, const std::string& options) {
    std::string command =
        "/usr/bin/python3 " + std::string(GX_SOURCE_DIR) + "/toolkits/sat/tests/ezdxf_sat.py " + options;
    for (const auto& p : paths)
        command += " " + p;
    std::string out;
    EXPECT_EQ(translatortest::RunCommand(command, out), 0) << out;
    return out;
}

// The lines of a report that start with the word.
inline std::vector<std::string> Lines(const std::string& report, const std::string& word) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        if (report.compare(at, word.size() + 1, word + " ") == 0)
            lines.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

} // namespace acisfixture
