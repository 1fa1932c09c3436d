// What gxhost does with the user's files around a conversion: it tells whether IN and OUT are one
// file, says in the system's words why a file cannot be read or written before any translator runs,
// and keeps an existing OUT until its writer has succeeded. Paths are taken as the translators take
// them: '\\' separates folders as '/' does.
#pragma once

#include <iosfwd>
#include <string>
#include <sys/types.h>
#include <unordered_set>

namespace gxhost {

// Whether two paths name one file: the same device and inode when both exist, else the same path
// once links, "." and ".." are resolved.
bool SameFile(const std::string& a, const std::string& b);

// Empty when `path` names a regular file that may be read, else why not: the system's text for its
// error ("No such file or directory", "Is a directory" ...).
std::string ReadProblem(const std::string& path);

// Empty when a translator may write `path` (an existing file that may be written, in a folder where
// a file can be made so that it can be set aside, or a new name in such a folder: a file is made there
// and removed to tell), else why not, in the system's words.
std::string WriteProblem(const std::string& path);

// Keeps OUT as it was unless its writer succeeds. Begin moves an existing OUT (the file it names,
// through links) aside in that file's folder, under "<name>.gxhost-previous-XXXXXX" (a crash leaves it
// there for the user to find; an interrupt or termination signal puts it back first), and notes the
// files of OUT's folder that bear OUT's stem ("<stem>." and more), where a writer puts its sidecar
// files. Commit removes the old copy (the new OUT takes the old one's permissions). Rollback removes
// what the writer made (OUT, and the new files of OUT's stem, such as a material library beside an
// OBJ file) and puts the old file back. OUT that is no regular file (a device, a pipe) is written in
// place: nothing is moved, and nothing of it is removed.
class OutputGuard {
public:
    explicit OutputGuard(const std::string& path);
    ~OutputGuard(); // rolls back when neither Commit nor Rollback ran
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;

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

} // namespace gxhost
