// Writing a file in the place of another: the one road every file the system writes for the user takes.
#pragma once

#include "windows.h"

#include <string>
#include <string_view>

namespace gx {

// Every file the system writes for the user goes through OutputFile, so that it is never found half
// written and never written where it may not be.
//
// The name is followed through symbolic links to the file it leads to (also to one that does not exist
// yet). A file without any write bit is read-only for everyone, the superuser too, and so is a folder
// without any; such a file, one the user may not write, or one in a folder where no file can be made is
// refused with the system's words ("Permission denied", "No such file or directory").
//
// Begin makes a new folder beside the target, "<name>.gxhost-new-XXXXXX", and the writer writes Path():
// the target's own name in that folder, where its sidecar files (OUT's stem with another extension) go
// too. Commit forces the new files to the disk and moves them to their place, OUT last, each by one
// rename, and forces the folder to the disk: the target is at every moment the old file or the new one
// whole, also after a system crash. The new file takes the old one's permissions and owner. A target
// with other names (hard links) keeps them: the old bytes are first copied beside it, then the new ones
// written into it in place (a failure puts the old ones back; a process killed outright leaves the copy
// in the new folder). Rollback removes the folder with what the writer made. An interrupt, hang-up or
// termination signal removes the unfinished files and their folder first; a process killed outright
// leaves the folder for the user to find, OUT untouched. OUT that is no regular file (a device, a pipe)
// is written in place: Path() is OUT itself.
// Forced: the new file and its folder reach the disk before Commit answers, so that a system crash
// finds the old file or the new one whole. Cached leaves that to the system: for the host's own
// settings, which are rewritten whole at every change, hundreds of times in one run, and whose loss
// costs no work of the user's.
enum class Durability { Forced, Cached };

class GX_API OutputFile {
public:
    explicit OutputFile(std::string_view path, Durability durability = Durability::Forced);
    ~OutputFile(); // rolls back when neither Commit nor Rollback ran
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // 0 when Path() is ready for the writer, else the errno why not (nothing made).
    int Begin();
    // Where the writer writes (valid after a successful Begin).
    const std::string& Path() const { return m_write; }
    // The writer succeeded: true once the new OUT is in place. False, with the reason in `why`, when it
    // cannot be put there: the old OUT then stays whole, and `why` says where the new files are kept.
    bool Commit(std::string& why);
    // The writer failed: what it made is removed. Answers what could not be removed, and where it is
    // kept ("" when nothing is left).
    std::string Rollback();
    // `text` (a writer's notice) with each mention of Path() made the path OUT was given as.
    std::string Told(std::string text) const;

private:
    std::string m_given;   // OUT as the caller wrote it
    std::string m_native;  // OUT with '/' separators
    std::string m_folder;  // OUT's folder, where sidecar files go
    std::string m_name;    // OUT's file name
    std::string m_target;  // the file OUT names, through links
    std::string m_staging; // the new folder beside the target; empty when OUT is written in place
    std::string m_write;   // what the writer writes
    bool m_existed = false;
    bool m_begun = false;
    bool m_done = false;
    int m_slot = -1;          // the signal clean-up's record of the new files
    unsigned m_mode = 0;      // the old file's permissions
    unsigned m_owner = 0;     // and its owner and group
    unsigned m_group = 0;
    unsigned long m_links = 1; // and its names
    bool m_durable = true;
};
// Empty when OutputFile may write `path`, else why not, in the system's words ("its folder DIR does not
// exist", "Permission denied"); asked before the work whose result goes there starts. A file is made in
// the folder and removed to tell, since the permission bits do not tell it under access lists or in
// file systems such as /proc.
GX_API std::string WriteProblem(std::string_view path);
// `bytes` written as the file `path` through OutputFile. False with the reason ("cannot write PATH:
// ...") in *why when given, and errno set.
GX_API bool WriteWholeFile(std::string_view path, std::string_view bytes, std::string* why = nullptr,
                           Durability durability = Durability::Forced);
// Whether the file at `path` exists and OutputFile would refuse to write it (see above): a drawing opened
// from it is read-only.
GX_API bool IsReadOnlyFile(std::string_view path);

} // namespace gx
