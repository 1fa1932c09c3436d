// A file of one conversion's own in the user's temporary folder: made empty under a name no other
// conversion or program uses, and deleted when the holder goes, whatever happened in between.
#pragma once

#include <windows.h>

class CIgesTempFile {
public:
    // Makes the file; Path() is null when none could be made.
    CIgesTempFile();
    ~CIgesTempFile();
    CIgesTempFile(const CIgesTempFile&) = delete;
    CIgesTempFile& operator=(const CIgesTempFile&) = delete;

    const char* Path() const { return m_path[0] ? m_path : nullptr; }
    // Deletes the file now.
    void Delete();

private:
    char m_path[MAX_PATH] = "";
};
