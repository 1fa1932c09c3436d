// The SDK's undo scope classes, compiled into every module that edits a drawing: an undo record that
// groups a change into one step of the host's undo engine.
#pragma once

#include "coredb/notify.h"

// An undo step's scope: the drawing it was started on (null: nothing is recorded) and whether it was
// ended already (the destructor ends the step only while `m_ended` is 0). A title given by identifier
// is loaded by T::LoadTitle(identifier, buffer, 32, extra) into an emptied 32-character buffer.
template <class T>
class CUndoEngineRecord {
public:
    static constexpr int kTitleSize = 32;

    CUndoEngineRecord(DrawingStruct* drawing, const char* menuText) : m_drawing(drawing) {
        if (drawing) UndoEngineStartRecord(drawing, menuText);
    }
    CUndoEngineRecord(DrawingStruct* drawing, UINT titleId, int extra) : m_drawing(drawing) { Start(titleId, extra); }
    // The table's owning drawing (none: nothing is recorded).
    CUndoEngineRecord(TableStruct* table, UINT titleId, int extra)
        : m_drawing(table ? static_cast<DrawingStruct*>(TableGetOwner(table)) : nullptr) {
        Start(titleId, extra);
    }
    virtual ~CUndoEngineRecord() {
        if (m_drawing && !m_ended) UndoEngineEndRecord(m_drawing, 0);
    }
    CUndoEngineRecord(const CUndoEngineRecord&) = delete;
    CUndoEngineRecord& operator=(const CUndoEngineRecord&) = delete;

    DrawingStruct* m_drawing = nullptr;
    int m_ended = 0;

protected:
    CUndoEngineRecord() = default;

private:
    void Start(UINT titleId, int extra) {
        if (!m_drawing) return;
        char title[kTitleSize] = {};
        T::LoadTitle(titleId, title, kTitleSize, extra);
        title[kTitleSize - 1] = 0;
        UndoEngineStartRecord(m_drawing, title);
    }
};

// An undo record titled by a menu text or by a host string.
class CDbUndoRecord : public CUndoEngineRecord<CDbUndoRecord> {
public:
    using CUndoEngineRecord<CDbUndoRecord>::CUndoEngineRecord;
    ~CDbUndoRecord() override = default;

    // A host string (id not 0) into the buffer; the last value is accepted as the SDK takes it.
    virtual int LoadString(UINT id, char* buffer, int size, int extra) { return LoadTitle(id, buffer, size, extra); }
    static int LoadTitle(UINT id, char* buffer, int size, int) { return id ? DBAPILoadString(int(id), buffer, size) : 0; }
};

// An undo record titled by a string of the module. Each module that builds it by identifier alone
// defines CUndoRecord::LoadTitle once, and keeps it local to the module. The forms that take the
// module's resource instance load the title from there (its first 31 characters; empty when the
// string is missing).
class CUndoRecord : public CUndoEngineRecord<CUndoRecord> {
public:
    using CUndoEngineRecord<CUndoRecord>::CUndoEngineRecord;
    CUndoRecord(HINSTANCE resources, DrawingStruct* drawing, UINT titleId, int flag) { Start(resources, drawing, titleId, flag); }
    CUndoRecord(HINSTANCE resources, TableStruct* table, UINT titleId, int flag) {
        Start(resources, table ? static_cast<DrawingStruct*>(TableGetOwner(table)) : nullptr, titleId, flag);
    }
    ~CUndoRecord() override = default;

    // The module's loader (identifier, buffer, size, extra); defined once per module.
    static int LoadTitle(UINT id, char* buffer, int size, int extra);

private:
    void Start(HINSTANCE resources, DrawingStruct* drawing, UINT titleId, int) {
        m_drawing = drawing;
        m_ended = 0;
        if (!drawing) return;
        char title[kTitleSize] = {};
        if (::LoadStringA(resources, titleId, title, sizeof title) <= 0) title[0] = 0;
        title[kTitleSize - 1] = 0;
        UndoEngineStartRecord(drawing, title);
    }
};
