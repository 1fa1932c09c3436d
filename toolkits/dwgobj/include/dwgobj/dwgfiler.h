// DWG filers: what an object's dwgInFields and dwgOutFields read and write. The stream filer keeps a
// typed in-memory stream (each item tagged with its type, so a read of the wrong type or past the
// end is an error, never a bad value); the recording filer lists the calls, for tests.
#pragma once

#include "dwgobj/dbobject.h"

#include <string>
#include <vector>

class DWGOBJ_API OdDbDwgFiler {
public:
    virtual ~OdDbDwgFiler();
    // The database the ids belong to (null: ids read as null).
    virtual OdDbDatabase* database() const = 0;
    // eOk until a read fails; then eReadError, and every later read fails too.
    virtual OdResult filerStatus() const = 0;
    // At most how many bytes the reads may still take: a reader sizes nothing beyond it (a filer
    // that cannot tell answers 0xFFFFFFFF).
    virtual OdUInt32 bytesLeft() const;

    virtual bool rdBool() = 0;
    virtual OdInt8 rdInt8() = 0;
    virtual OdInt16 rdInt16() = 0;
    virtual OdInt32 rdInt32() = 0;
    virtual double rdDouble() = 0;
    virtual OdString rdString() = 0;
    // Exactly `size` bytes into the buffer (an item of another length is an error).
    virtual void rdBytes(void* buffer, OdUInt32 size) = 0;
    virtual OdGePoint3d rdPoint3d() = 0;
    virtual OdGeVector3d rdVector3d() = 0;
    virtual OdDbObjectId rdHardOwnershipId() = 0;
    virtual OdDbHandle rdDbHandle() = 0;

    virtual void wrBool(bool value) = 0;
    virtual void wrInt8(OdInt8 value) = 0;
    virtual void wrInt16(OdInt16 value) = 0;
    virtual void wrInt32(OdInt32 value) = 0;
    virtual void wrDouble(double value) = 0;
    virtual void wrString(const OdString& value) = 0;
    virtual void wrBytes(const void* buffer, OdUInt32 size) = 0;
    virtual void wrPoint3d(const OdGePoint3d& value) = 0;
    virtual void wrVector3d(const OdGeVector3d& value) = 0;
    virtual void wrHardOwnershipId(const OdDbObjectId& value) = 0;
    virtual void wrDbHandle(const OdDbHandle& value) = 0;
};

// The typed stream. Each item: a type byte, then its value (little-endian): Bool and Int8 one byte,
// Int16 two, Int32 four, Double eight, Point3d and Vector3d three doubles, String a 32-bit count of
// UTF-16 units and the units, Bytes a 32-bit count and the bytes, ids and handles eight bytes.
class DWGOBJ_API OdDwgStreamFiler : public OdDbDwgFiler {
public:
    explicit OdDwgStreamFiler(OdDbDatabase* database = nullptr) : m_database(database) {}
    ~OdDwgStreamFiler() override;

    OdDbDatabase* database() const override { return m_database; }
    OdResult filerStatus() const override { return m_status; }

    // The stream written so far; a copy of other bytes to read (from the start, status eOk).
    const OdBinaryData& data() const { return m_data; }
    void setData(const OdUInt8* bytes, OdUInt32 size);
    void setData(OdBinaryData&& bytes);
    // Reading from the start again (status eOk).
    void rewind();
    OdUInt32 position() const { return m_position; }
    bool atEnd() const { return m_position >= m_data.size(); }
    OdUInt32 bytesLeft() const override { return m_status == eOk ? m_data.size() - m_position : 0; }

    bool rdBool() override;
    OdInt8 rdInt8() override;
    OdInt16 rdInt16() override;
    OdInt32 rdInt32() override;
    double rdDouble() override;
    OdString rdString() override;
    void rdBytes(void* buffer, OdUInt32 size) override;
    OdGePoint3d rdPoint3d() override;
    OdGeVector3d rdVector3d() override;
    OdDbObjectId rdHardOwnershipId() override;
    OdDbHandle rdDbHandle() override;

    void wrBool(bool value) override;
    void wrInt8(OdInt8 value) override;
    void wrInt16(OdInt16 value) override;
    void wrInt32(OdInt32 value) override;
    void wrDouble(double value) override;
    void wrString(const OdString& value) override;
    void wrBytes(const void* buffer, OdUInt32 size) override;
    void wrPoint3d(const OdGePoint3d& value) override;
    void wrVector3d(const OdGeVector3d& value) override;
    void wrHardOwnershipId(const OdDbObjectId& value) override;
    void wrDbHandle(const OdDbHandle& value) override;

    // The item types of the stream.
    enum Item : OdUInt8 { kBool = 1, kInt8, kInt16, kInt32, kDouble, kString, kBytes, kPoint3d, kVector3d, kHardOwner, kHandle };

private:
    // The value bytes of the next item when it has the type and they are all there (else the status
    // becomes eReadError): null on failure.
    const OdUInt8* take(Item item, OdUInt32 size);
    void put(Item item, const void* bytes, OdUInt32 size);
    OdDbDatabase* m_database;
    OdBinaryData m_data;
    OdUInt32 m_position = 0;
    OdResult m_status = eOk;
};

// Lists the write calls as text lines ("Int16 1", "Double 0.25", "String abc", "Point3d 1 2 3",
// "HardOwner 2A", "Bytes 3: 01 02 03"). Reads fail (status eReadError).
class DWGOBJ_API OdDwgRecordingFiler : public OdDbDwgFiler {
public:
    explicit OdDwgRecordingFiler(OdDbDatabase* database = nullptr) : m_database(database) {}
    ~OdDwgRecordingFiler() override;
    const std::vector<std::string>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    OdDbDatabase* database() const override { return m_database; }
    OdResult filerStatus() const override { return m_status; }
    OdUInt32 bytesLeft() const override { return 0; }
    bool rdBool() override;
    OdInt8 rdInt8() override;
    OdInt16 rdInt16() override;
    OdInt32 rdInt32() override;
    double rdDouble() override;
    OdString rdString() override;
    void rdBytes(void* buffer, OdUInt32 size) override;
    OdGePoint3d rdPoint3d() override;
    OdGeVector3d rdVector3d() override;
    OdDbObjectId rdHardOwnershipId() override;
    OdDbHandle rdDbHandle() override;
    void wrBool(bool value) override;
    void wrInt8(OdInt8 value) override;
    void wrInt16(OdInt16 value) override;
    void wrInt32(OdInt32 value) override;
    void wrDouble(double value) override;
    void wrString(const OdString& value) override;
    void wrBytes(const void* buffer, OdUInt32 size) override;
    void wrPoint3d(const OdGePoint3d& value) override;
    void wrVector3d(const OdGeVector3d& value) override;
    void wrHardOwnershipId(const OdDbObjectId& value) override;
    void wrDbHandle(const OdDbHandle& value) override;

private:
    void fail() { m_status = eReadError; }
    OdDbDatabase* m_database;
    OdResult m_status = eOk;
    std::vector<std::string> m_calls;
};
