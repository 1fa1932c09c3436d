#include "dwgobjcmd.h"

#include "commands.h"

#include "dwgprovider.h"
#include "dwgobj/dwgobj.h"

#include <hostapp.h>
#include <gxwin.h>

#include <cstdio>
#include <filesystem>
#include <ostream>

namespace gxhost {

void PrintDwgObjUsage(std::ostream& out) {
    out << "  dwgobj [--load MODULE]... classes | dump IN.dxf | copy IN.dxf OUT.dxf\n"
           "                        start the DWG modules of the module folder (.drx, then .krx; or\n"
           "                        only the --load ones) as the host's DWG provider does; classes\n"
           "                        lists the classes they register; dump prints each record of such\n"
           "                        a class with the groups its class writes; copy reads those records\n"
           "                        through their classes and saves the drawing as DXF\n";
}

namespace {

std::string Narrow(const OdString& text) {
    return text.toUtf8();
}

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
        if (!c->isBuiltIn()) out << ClassLine(c) << "\n";
    }
    return kExitOk;
}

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
    if (record.result != eOk)
        return line + "not read (" + odResultName(record.result) + "), kept as read";
    OdDbObjectPtr object = record.id.openObject();
    OdDxfTagFiler filer(record.id.database());
    object->dxfOutFields(&filer);
    OdUInt32 first = 0;
    while (first < filer.groupCount() && filer.group(first).code != 100) ++first;
    return line + filer.describe(first < filer.groupCount() ? first : 0);
}

int Dump(const std::string& in, std::ostream& out, std::ostream& err) {
    OdDbDatabasePtr db = Load(in, err);
    if (db.isNull()) return kExitFailed;
    for (OdUInt32 i = 0; i < db->numClassRecords(); ++i) out << RecordLine(db->classRecordAt(i)) << "\n";
    return kExitOk;
}

int Copy(const std::string& in, const std::string& output, std::ostream& out, std::ostream& err) {
    OdDbDatabasePtr db = Load(in, err);
    if (db.isNull()) return kExitFailed;
    OdUInt32 kept = 0;
    for (OdUInt32 i = 0; i < db->numClassRecords(); ++i) kept += db->classRecordAt(i).result != eOk ? 1 : 0;
    if (const OdResult r = db->writeDxfFile(OdString(gx::Utf8ToWide(output))); r != eOk) {
        err << "gxhost: dwgobj: cannot save " << output << " (" << odResultName(r) << ", toolkit error "
            << OdDbDatabase::lastToolkitError() << ")\n";
        return kExitFailed;
    }
    out << "copied " << in << " to " << output << ": " << db->numClassRecords() - kept
        << " records read through their classes, " << kept << " kept as read\n";
    return kExitOk;
}

} // namespace

int DwgObj(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    std::vector<std::string> loads, words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--load") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "gxhost: dwgobj: --load needs a MODULE\n";
                return kExitUsage;
            }
            loads.push_back(args[++i]);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            err << "gxhost: dwgobj: unknown option '" << args[i] << "'\n";
            PrintDwgObjUsage(err);
            return kExitUsage;
        } else {
            words.push_back(args[i]);
        }
    }
    const std::string command = words.empty() ? std::string() : words[0];
    const size_t wanted = command == "classes" ? 1 : command == "dump" ? 2 : command == "copy" ? 3 : 0;
    if (wanted == 0 || words.size() != wanted) {
        err << "gxhost: dwgobj needs classes, dump IN.dxf or copy IN.dxf OUT.dxf\n";
        PrintDwgObjUsage(err);
        return kExitUsage;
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
        else status = Copy(words[1], words[2], out, err);
    }
    DwgProviderStop();
    return status;
}

} // namespace gxhost
