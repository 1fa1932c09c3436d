// Writing a file in the place of another: the new file is written beside the old one and takes its
// place only once complete, so a refused, failed or killed write leaves the old file as it was. The
// host's save of a drawing through a translator and gxhost's conversions write through it.
#pragma once

#include "coredb.h"

#include <string>
#include <sys/types.h>

// Empty when `path` names a regular file that may be read, else why not: the system's text for its
// error ("No such file or directory", "Is a directory" ...).
GX_API std::string HostReadProblem(const std::string& path);
// Empty when a translator may write `path` (an existing file that may be written, in a folder where
// a file can be made so that the new one can be written beside it, or a new name in such a folder: a
// file is made there and removed to tell), else why not, in the system's words ("its folder DIR does
// not exist" for a missing folder).
GX_API std::string HostWriteProblem(const std::string& path);

// Keeps OUT as it was unless its writer succeeds. Begin makes a new folder beside the file OUT names
// (through links), "<name>.gxhost-new-XXXXXX", and the writer writes Path(): OUT's own name in that
// folder, where its sidecar files (OUT's stem with another extension) go too. Commit moves what the
// writer made to its place, OUT last, each by one rename: OUT is at every moment the old file or the new
// one whole (the new one takes the old one's permissions). Rollback removes the folder with what the
// writer made. An interrupt, hang-up or termination signal removes the new OUT and its folder first; a
// process killed outright leaves the folder for the user to find, OUT untouched. OUT that is no regular
// file (a device, a pipe) is written in place: Path() is OUT itself.
class GX_API HostOutputGuard {
public:
    explicit HostOutputGuard(const std::string& path);
    ~HostOutputGuard(); // rolls back when neither Commit nor Rollback ran
    HostOutputGuard(const HostOutputGuard&) = delete;
    HostOutputGuard& operator=(const HostOutputGuard&) = delete;

    // 0 when Path() is ready for the writer, else the errno why not (nothing made).
    int Begin();
    // Where the writer writes (valid after a successful Begin).
    const std::string& Path() const { return write_; }
    // The writer succeeded: true once the new OUT is in place. False, with the reason in `why`, when
    // it cannot be moved there: the old OUT then stays, and `why` says where the new files are kept.
    bool Commit(std::string& why);
    // The writer failed: what it made is removed. Answers what could not be removed, and where it is
    // kept ("" when nothing is left).
    std::string Rollback();
    // `text` (a writer's notice) with each mention of Path() made the path OUT was given as.
    std::string Told(std::string text) const;

private:
    std::string given_;  // OUT as the caller wrote it
    std::string native_; // OUT with '/' separators
    std::string folder_; // OUT's folder, where sidecar files go
    std::string name_;   // OUT's file name
    std::string target_; // the file OUT names, through links, replaced by the new one
    std::string staging_; // the new folder beside the target; empty when OUT is written in place
    std::string write_;   // what the writer writes
    bool existed_ = false;
    bool begun_ = false;
    bool done_ = false;
    mode_t mode_ = 0; // the old file's permissions
};
