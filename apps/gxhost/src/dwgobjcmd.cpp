/*
 * Parses and checks the words after dwgobj, starts the DWG modules, runs one command and stops the
 * modules again. The classes command walks the class dictionary; dump, copy and draw load a DXF
 * file into a database that lives only as long as the command's function, so it is released before
 * the modules stop. From there data goes to text lines, to a DXF file written under an output
 * guard, or through a recording draw and a bitmap to a PNG. The conversions fromhost and tohost
 * branch off to DwgObjConvert before any of this starts. Results go to out, messages to err, and
 * the exit code tells wrong words from failed work.
 */
#include "dwgobjcmd.h"

#include "commands.h"
#include "dwgconvert.h"
#include "dwgdraw.h"
#include "dialogplay.h"
#include "files.h"

#include "dbutil/dbapiadd.h"
#include "dwgprovider.h"
#include "dwgobj/dwgobj.h"

#include <hostapp.h>
#include <gxwin.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <utility>

namespace gxhost {

// Goes to err as well, after an unknown option or a wrong number of words.
void PrintDwgObjUsage(std::ostream& out) {
    out << "  dwgobj [--load MODULE]... classes | dump IN.dxf | copy IN.dxf OUT.dxf\n"
           "  dwgobj [--load MODULE]... draw [--size WxH] IN.dxf OUT.png\n"
           "                        start the DWG modules of the module folder (.drx, then .krx; or\n"
           "                        only the --load ones) as the host's DWG provider does; classes\n"
           "                        lists the classes they register; dump prints each record of such\n"
           "                        a class with the groups its class writes; copy reads those records\n"
           "                        through their classes and saves the drawing as DXF; draw draws\n"
           "                        every entity of model space through its worldDraw, fitted into a\n"
           "                        picture (1600 x 1200 unless given) written as PNG\n"
           "  dwgobj [--load MODULE]... fromhost IN OUT.dxf | tohost IN.dxf OUT\n"
           "                        surface graphics of IN (read by its translator) to shell\n"
           "                        entities of a DXF drawing, and shell entities back to\n"
           "                        surfaces written by OUT's translator\n";
}

namespace {

std::string Narrow(const OdString& text) {
    return text.toUtf8();
}

// The strings Narrow returns are temporaries that live until snprintf has returned, so their
// c_str() pointers hold for the call. A name wider than its column pushes the rest to the right,
// and a line beyond 511 characters is cut. A class without a parent shows "-".
std::string ClassLine(const OdRxClass* c) {
    char line[512];
    const OdRxClass* parent = c->myParent();
    std::snprintf(line, sizeof line, "%-18s parent %-11s dxf %-17s proxy %-5u dwg %d.%d  %s", Narrow(c->name()).c_str(),
                  parent ? Narrow(parent->name()).c_str() : "-", Narrow(c->dxfName()).c_str(), c->proxyFlags(),
                  c->dwgVersion(), c->maintenanceVersion(), Narrow(c->appName()).c_str());
    return line;
}

int Classes(std::ostream& out) {
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    for (OdUInt32 i = 0; i < dictionary->numEntries(); ++i) {
        const auto* c = static_cast<const OdRxClass*>(dictionary->getAt(i).get());
        // The dictionary holds the framework's own classes too; leaving them out keeps the list to
        // those that were registered on top of them.
        if (!c->isBuiltIn()) out << ClassLine(c) << "\n";
    }
    return kExitOk;
}

// Tells the failure itself, so a caller only tests for null and returns its exit code.
OdDbDatabasePtr Load(const std::string& path, std::ostream& err) {
    OdResult r = eOk;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(gx::Utf8ToWide(path)), &r);
    if (db.isNull())
        err << "gxhost: dwgobj: cannot load " << path << " (" << odResultName(r) << ", toolkit error "
            << OdDbDatabase::lastToolkitError() << ")\n";
    return db;
}

// "DXFNAME HANDLE (Class): groups", the groups from the class's first subclass marker on.
std::string RecordLine(const OdDbDatabase::ClassRecord& record) {
    std::string line = Narrow(record.rxClass->dxfName()) + " " + record.id.getHandle().ascii() + " (" +
                       Narrow(record.rxClass->name()) + "): ";
    // A record its class could not read has no object of that class to ask for groups, so the line
    // ends with the reason.
    if (record.result != eOk)
        return line + "not read (" + odResultName(record.result) + "), kept as read";
    OdDbObjectPtr object = record.id.openObject();
    // The filer collects in memory what the object writes, which lets the line start at a chosen
    // group instead of the first one.
    OdDxfTagFiler filer(record.id.database());
    object->dxfOutFields(&filer);
    OdUInt32 first = 0;
    while (first < filer.groupCount() && filer.group(first).code != 100) ++first;
    // Group code 100 is the subclass marker. Groups with the codes 330, 100, 90 give first = 1, so
    // the text starts at the marker; without a marker the search ends at groupCount() and all
    // groups are described from 0.
    return line + filer.describe(first < filer.groupCount() ? first : 0);
}

// A record that could not be read still gets its line and does not change the exit code; only a
// file that does not load fails the command.
int Dump(const std::string& in, std::ostream& out, std::ostream& err) {
    OdDbDatabasePtr db = Load(in, err);
    if (db.isNull()) return kExitFailed;
    // The groups' texts are the file's, in the ANSI page; the terminal reads UTF-8.
    for (OdUInt32 i = 0; i < db->numClassRecords(); ++i) out << TerminalText(RecordLine(db->classRecordAt(i))) << "\n";
    return kExitOk;
}

// The one DXF version the DWG toolkit writes.
constexpr const char* kWrittenVersion = "AC1015";

// " (AC1032)" of a known version, else nothing.
std::string VersionNote(const char* version) {
    return version && *version ? std::string(" (") + version + ")" : std::string();
}

// The names of table and block records that hold "\U+XXXX": the characters of a UTF-8 file (from
// AC1021 on) that Windows-1252 has not, as DXF R2000 writes them.
long EscapedNames(TkDatabase* db) {
    const std::string version = TkLoadedVersion(db);
    // Compares the four digits after "AC" as text, which orders them as numbers because both sides
    // have four. "AC1018" gives "1018", below "1021", and ends with 0; "AC1021" and "AC1032" go
    // on. A version shorter than six characters counts as an old one.
    if (version.size() < 6 || version.compare(2, 4, "1021") < 0) return 0;
    long escaped = 0;
    // Adds 1 for a name however many escapes it holds, since the warning counts names and not
    // characters.
    auto count = [&](const char* name) { escaped += std::strstr(name, "\\U+") != nullptr; };
    // One record is filled again by each call, while the position starts at 0 for each table.
    auto record = std::make_unique<TkTableRecord>();
    for (int t = 0; t < TK_TABLE_COUNT; ++t)
        for (size_t at = 0; TkNextTableRecordAt(db, static_cast<TkTable>(t), &at, record.get());) count(record->name);
    auto block = std::make_unique<TkBlockRecord>();
    for (size_t at = 0; TkNextBlockRecordAt(db, &at, block.get());) count(block->name);
    return escaped;
}

int Copy(const std::string& in, const std::string& output, std::ostream& out, std::ostream& err) {
    OdDbDatabasePtr db = Load(in, err);
    if (db.isNull()) return kExitFailed;
    // Counts the records whose class failed to read them. The summary takes them from the total:
    // of 5 records with 2 kept, 3 are told as read through their classes.
    OdUInt32 kept = 0;
    for (OdUInt32 i = 0; i < db->numClassRecords(); ++i) kept += db->classRecordAt(i).result != eOk ? 1 : 0;
    // An existing OUT stays as it was unless the copy is written whole.
    OutputGuard guard(output);
    // Begin answers 0 or an errno value, which strerror turns into the system's words.
    if (const int refused = guard.Begin()) {
        err << "gxhost: dwgobj: cannot save " << output << ": " << std::strerror(refused) << "\n";
        return kExitFailed;
    }
    // The writer gets the guard's path, not output itself. Every way out from here must pass
    // Rollback or Commit, so that a failed write does not pass for a finished copy.
    if (const OdResult r = db->writeDxfFile(OdString(gx::Utf8ToWide(guard.Path()))); r != eOk) {
        guard.Rollback();
        err << "gxhost: dwgobj: cannot save " << output << " (" << odResultName(r) << ", toolkit error "
            << OdDbDatabase::lastToolkitError() << ")\n";
        return kExitFailed;
    }
    if (std::string why; !guard.Commit(why)) {
        err << "gxhost: dwgobj: " << why << "\n";
        return kExitFailed;
    }
    out << "copied " << in << TerminalText(VersionNote(TkLoadedVersion(db->toolkitDatabase()))) << " to " << output
        << VersionNote(kWrittenVersion) << ": " << db->numClassRecords() - kept
        << " records read through their classes, " << kept << " kept as read\n";
    // What the file held that the version written has no room for, told as convert tells it.
    for (const auto& [code, what] : {std::pair{420, "true colour"}, {430, "colour name"}, {440, "transparency"}})
        if (const long n = TkLoadedEntitiesWith(db->toolkitDatabase(), code))
            err << "gxhost: warning: " << output << ": the " << what << " of " << n << (n == 1 ? " entity" : " entities")
                << " left out: DXF " << kWrittenVersion << ", the version the DWG toolkit writes, has none\n";
    // Like the losses told above, this is a warning only: the copy is already committed and the
    // exit code stays kExitOk.
    if (const long n = EscapedNames(db->toolkitDatabase()))
        err << "gxhost: warning: " << output << ": " << n << (n == 1 ? " name holds" : " names hold")
            << " characters Windows-1252 has not, written as \\U+XXXX as DXF " << kWrittenVersion << " writes them\n";
    return kExitOk;
}

int Draw(const std::string& in, const std::string& output, unsigned width, unsigned height, std::ostream& out,
         std::ostream& err) {
    OdDbDatabasePtr db = Load(in, err);
    if (db.isNull()) return kExitFailed;
    ShownLayersDraw draw(db.get());
    std::string failures;
    LeftOutOfDrawing leftOut;
    RecordModelSpace(db.get(), draw, &failures, &leftOut);
    // Entities that failed are told but do not stop the picture; the rest of model space is still
    // painted.
    if (!failures.empty()) err << "gxhost: dwgobj: entities that could not be drawn:\n" << failures;
    // Fitted as gxhost render fits a drawing: the box grown to the picture's aspect, 1 % margins.
    const OdGeExtents3d& box = draw.extents();
    // The corners are copied because box refers to the draw's own extents, while the fitting works
    // on plain variables that are then handed to the painter.
    double x1 = box.minPoint().x, y1 = box.minPoint().y, x2 = box.maxPoint().x, y2 = box.maxPoint().y;
    // Validity is tested first, so the corners of a box that no primitive has extended never reach
    // the fitting.
    if (!box.isValidExtents() || !FitExtentsToPixels(x1, y1, x2, y2, width, height)) {
        err << "gxhost: dwgobj: " << in << " has nothing to draw" << TerminalText(leftOut.describe()) << "\n";
        return kExitFailed;
    }
    // The casts to int rely on DwgObj having refused sides above kMostPictureSide.
    HBITMAP picture = PaintPrimitives(db.get(), draw, x1, y1, x2, y2, static_cast<int>(width), static_cast<int>(height));
    if (!picture) {
        err << "gxhost: dwgobj: no picture of " << width << " x " << height << " pixels can be made\n";
        return kExitFailed;
    }
    std::string why;
    const bool saved = gx::SavePng(picture, output, &why);
    // The bitmap belongs to this function. It is freed before the result of saving is looked at,
    // so the failing and the succeeding way both release it.
    DeleteObject(picture);
    if (!saved) {
        err << "gxhost: dwgobj: cannot write " << output << ": " << why << "\n";
        return kExitFailed;
    }
    out << "drew " << in << " to " << output << " (" << width << " x " << height << "): " << draw.size()
        << " primitives" << TerminalText(leftOut.describe()) << "\n";
    return kExitOk;
}

} // namespace

int DwgObj(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    std::vector<std::string> loads, words;
    unsigned width = 1600, height = 1200;
    // Width and height have defaults, so they cannot show whether --size was given; this flag lets
    // the option be refused for commands other than draw.
    bool sized = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--load") {
            // An empty MODULE counts as a missing one.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "gxhost: dwgobj: --load needs a MODULE\n";
                return kExitUsage;
            }
            loads.push_back(args[++i]);
        } else if (args[i] == "--size") {
            if (i + 1 == args.size() || !ParseSize(args[i + 1], width, height)) {
                err << "gxhost: dwgobj: --size needs WxH, two whole numbers from 1 to " << kMostPictureSide << "\n";
                return kExitUsage;
            }
            // As render: a side beyond what a picture can have is refused before anything is drawn.
            if (width > kMostPictureSide || height > kMostPictureSide) {
                err << "gxhost: dwgobj: a side of " << width << " x " << height << " pixels is more than the "
                    << kMostPictureSide << " pixels a picture can have\n";
                return kExitFailed;
            }
            ++i;
            sized = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            err << "gxhost: dwgobj: unknown option '" << args[i] << "'\n";
            PrintDwgObjUsage(err);
            return kExitUsage;
        } else {
            // A lone "-" and an empty argument are taken as words too. Options may stand before,
            // between or after the words.
            words.push_back(args[i]);
        }
    }
    const std::string command = words.empty() ? std::string() : words[0];
    // Hands over the whole argument list, not the collected words. It has passed the loop above,
    // so an option unknown there is refused for the conversions as well.
    if (command == "fromhost" || command == "tohost") return DwgObjConvert(moduleDir, args, out, err);
    // The number of words a command takes, itself included; 0 marks an unknown command. "copy
    // a.dxf" has 2 words where 3 are wanted and ends with the usage.
    const size_t wanted = command == "classes"                     ? 1
                          : command == "dump"                        ? 2
                          : command == "copy" || command == "draw" ? 3
                                                                     : 0;
    if (wanted == 0 || words.size() != wanted) {
        err << "gxhost: dwgobj needs classes, dump IN.dxf, copy IN.dxf OUT.dxf or draw IN.dxf OUT.png\n";
        PrintDwgObjUsage(err);
        return kExitUsage;
    }
    if (sized && command != "draw") {
        err << "gxhost: dwgobj: --size belongs to draw\n";
        return kExitUsage;
    }
    // Writing the file that is being read would destroy it: refused before anything is read.
    if (wanted == 3 && RefuseSameFile(words[1], words[2], err, "gxhost: dwgobj")) return kExitUsage;
    // OUT that cannot be written is told before anything is read.
    if (wanted == 3) {
        // Three words mean copy or draw, the commands that write a file, and the count checked
        // above guarantees that words[2] exists.
        if (const std::string problem = WriteProblem(words[2]); !problem.empty()) {
            err << "gxhost: dwgobj: cannot write " << words[2] << ": " << problem << "\n";
            return kExitFailed;
        }
    }

    // The toolkit's setup file lives in the module folder, the host's plug-in folder.
    if (std::error_code ec; std::filesystem::is_regular_file(std::filesystem::path(moduleDir) / "adinit.dat", ec))
        HostSetPlugInDir(moduleDir);
    std::vector<DwgProviderModule> modules;
    if (const int r = DwgProviderStart(moduleDir, loads, &modules); r != 0) {
        err << "gxhost: dwgobj: the DWG object framework does not start ("
            << odResultName(static_cast<OdResult>(r)) << ")\n";
        return kExitFailed;
    }
    int status = kExitOk;
    // Each module that failed is told. Without --load the command still runs with the modules that
    // did load; with --load one failure is enough to skip it.
    for (const DwgProviderModule& m : modules)
        if (m.result != 0) {
            err << "gxhost: dwgobj: " << m.name << " does not load (" << odResultName(static_cast<OdResult>(m.result))
                << ")\n";
            // A module the user named must load.
            if (!loads.empty()) status = kExitFailed;
        }
    if (status == kExitOk) {
        if (command == "classes") status = Classes(out);
        else if (command == "dump") status = Dump(words[1], out, err);
        else if (command == "draw") status = Draw(words[1], words[2], width, height, out, err);
        else status = Copy(words[1], words[2], out, err);
    }
    // Reached also when a named module failed and no command ran, so a provider that started is
    // stopped in either case.
    DwgProviderStop();
    return status;
}

} // namespace gxhost
