// Writing a file in the place of another: the old file is kept until the new one is complete, so a
// refused or failed write leaves it as it was. The host's save of a drawing through a translator and
// gxhost's conversions write through it.
#pragma once

#include "coredb.h"

#include <iosfwd>
#include <string>
#include <sys/types.h>
#include <unordered_set>

// Empty when `path` names a regular file that may be read, else why not: the system's text for its
// error ("No such file or directory", "Is a directory" ...).
GX_API std::string HostReadProblem(const std::string& path);
// Empty when a translator may write `path` (an existing file that may be written, in a folder where
// a file can be made so that it can be set aside, or a new name in such a folder: a file is made there
// and removed to tell), else why not, in the system's words ("its folder DIR does not exist" for a
// missing folder).
GX_API std::string HostWriteProblem(const std::string& path);

// Keeps OUT as it was unless its writer succeeds. Begin moves an existing OUT (the file it names,
// through links) aside in that file's folder, under "<name>.gxhost-previous-XXXXXX" (a crash leaves it
// there for the user to find; an interrupt or termination signal puts it back first), and notes the
// files of OUT's folder that bear OUT's stem ("<stem>." and more), where a writer puts its sidecar
// files. Commit removes the old copy (the new OUT takes the old one's permissions). Rollback removes
// what the writer made (OUT, and the new files of OUT's stem, such as a material library beside an
// OBJ file) and puts the old file back. OUT that is no regular file (a device, a pipe) is written in
// place: nothing is moved, and nothing of it is removed.
class GX_API HostOutputGuard {
public:
    explicit HostOutputGuard(const std::string& path);
    ~HostOutputGuard(); // rolls back when neither Commit nor Rollback ran
    HostOutputGuard(const HostOutputGuard&) = delete;
    HostOutputGuard& operator=(const HostOutputGuard&) = delete;

    // 0 when OUT is ready for the writer, else the errno why not (OUT then untouched).
    int Begin();
    // The writer succeeded. Problems are warnings on err.
    void Commit(std::ostream& err);
    // The writer failed. Problems are warnings on err.
    void Rollback(std::ostream& err);
    // Where the old OUT waits while the writer runs; empty when there was none.
    const std::string& Aside() const { return aside_; }

private:
    std::unordered_set<std::string> StemFiles() const;

    std::string native_; // OUT with '/' separators
    std::string folder_; // OUT's folder
    std::string stem_;   // OUT's file name up to and with its last '.'
    bool existed_ = false;
    bool begun_ = false;
    bool done_ = false;
    std::string target_; // the regular file OUT named, moved aside
    std::string aside_;
    mode_t mode_ = 0; // its permissions
    std::unordered_set<std::string> before_;
};
