// DXF filers: what an object's dxfInFields and dxfOutFields read and write. The tag filer works on
// the toolkit's tag lists (a record's groups after its handle, values as the file's text), with the
// toolkit's own number formats.
#pragma once

#include "dwgobj/dbobject.h"
#include "dwgobj/resbuf.h"

#include "dwgdb/dwgdb.h"

#include <string>
#include <string_view>
#include <vector>

class DWGOBJ_API OdDbDxfFiler {
public:
    virtual ~OdDbDxfFiler();
    virtual OdDbDatabase* database() const = 0;

    // Reading. atSubclassData: when the next group is the subclass marker (100) of the name it is
    // read and the answer is true; otherwise nothing is read.
    virtual bool atSubclassData(std::u16string_view subclassName) = 0;
    // The next group (a point's 10, 20, 30 as one item; successive binary chunks of one code as one):
    // its code, also in item.restype(). At the end of the object: OdResBuf::kEndOfObject; for a value
    // that is none of its code's type: OdResBuf::kBadValue (the group is read).
    virtual int nextItem(OdResBuf& item) = 0;
    // The last item read is read again by the next nextItem.
    virtual void pushBackItem() = 0;
    virtual bool atEndOfObject() = 0;
    // At most as many items as remain in the object.
    virtual OdUInt32 groupsLeft() const = 0;
    // The next item of the current subclass: false at the end of the object and at the next subclass
    // marker (which stays to be read). A bad value comes as an item of code OdResBuf::kBadValue.
    bool nextInSubclass(OdResBuf& item);

    // Writing. Reals are written as the shortest text that reads back the same.
    virtual void wrSubclassMarker(std::u16string_view subclassName) { wrString(100, OdString(subclassName)); }
    virtual void wrString(int code, const OdString& value) = 0;
    virtual void wrInt8(int code, OdInt8 value) = 0;
    virtual void wrInt16(int code, OdInt16 value) = 0;
    virtual void wrInt32(int code, OdInt32 value) = 0;
    virtual void wrUInt32(int code, OdUInt32 value) = 0;
    virtual void wrInt64(int code, OdInt64 value) = 0;
    virtual void wrDouble(int code, double value) = 0;
    // An angle in radians, written in degrees (as the file holds angles).
    virtual void wrAngle(int code, double radians) = 0;
    virtual void wrBool(int code, bool value) = 0;
    // Bytes as hexadecimal text, in groups of at most 127 bytes, as DXF cuts binary data.
    virtual void wrBinaryChunk(int code, const OdUInt8* bytes, OdUInt32 size) = 0;
    // code, code + 10, code + 20.
    virtual void wrPoint3d(int code, const OdGePoint3d& value) = 0;
    // code, code + 10.
    virtual void wrPoint2d(int code, const OdGePoint2d& value) {
        wrDouble(code, value.x);
        wrDouble(code + 10, value.y);
    }
    virtual void wrVector3d(int code, const OdGeVector3d& value) = 0;
    virtual void wrObjectId(int code, const OdDbObjectId& value) = 0;
    virtual void wrHandle(int code, const OdDbHandle& value) = 0;
    // A group as read (a raw group verbatim).
    virtual void wrResBuf(const OdResBuf& item);
};

class DWGOBJ_API OdDxfTagFiler : public OdDbDxfFiler {
public:
    struct Group {
        int code;
        std::string_view text;  // valid until the filer changes
    };

    explicit OdDxfTagFiler(OdDbDatabase* database = nullptr) : m_database(database) {}
    ~OdDxfTagFiler() override;
    void setDatabase(OdDbDatabase* database) { m_database = database; }
    OdDbDatabase* database() const override { return m_database; }

    // Empties the filer (its buffers kept for the next record).
    void clear();
    // Reads the groups of a tag list: the object's groups end where extended data (1001) begins.
    // eOutOfMemory or eReadError (bytes that are no tag list) on failure.
    OdResult openForRead(const TkDataBuffer* tags);
    // Reads the groups written so far, from the first.
    void startReading();
    // Appends a group with its file text (written or read as any other).
    void appendRaw(int code, std::string_view text);

    OdUInt32 groupCount() const { return static_cast<OdUInt32>(m_groups.size()); }
    // The bytes of the groups' texts.
    size_t byteSize() const { return m_arena.size(); }
    Group group(OdUInt32 index) const;
    // The next group to read, and the end of the object's groups (the first extended-data group,
    // else groupCount()).
    OdUInt32 position() const { return m_position; }
    OdUInt32 objectEnd() const { return m_objectEnd; }
    // Appends every group to a tag list (a writer opened on it): false when a write fails.
    bool writeTo(TkDataWriter* writer) const;
    // The groups from `first` on as "code text | code text ...".
    std::string describe(OdUInt32 first = 0) const;

    bool atSubclassData(std::u16string_view subclassName) override;
    void wrSubclassMarker(std::u16string_view subclassName) override;
    int nextItem(OdResBuf& item) override;
    void pushBackItem() override;
    bool atEndOfObject() override;
    OdUInt32 groupsLeft() const override;

    void wrString(int code, const OdString& value) override;
    void wrInt8(int code, OdInt8 value) override;
    void wrInt16(int code, OdInt16 value) override;
    void wrInt32(int code, OdInt32 value) override;
    void wrUInt32(int code, OdUInt32 value) override;
    void wrInt64(int code, OdInt64 value) override;
    void wrDouble(int code, double value) override;
    void wrAngle(int code, double radians) override;
    void wrBool(int code, bool value) override;
    void wrBinaryChunk(int code, const OdUInt8* bytes, OdUInt32 size) override;
    void wrPoint3d(int code, const OdGePoint3d& value) override;
    void wrVector3d(int code, const OdGeVector3d& value) override;
    void wrObjectId(int code, const OdDbObjectId& value) override;
    void wrHandle(int code, const OdDbHandle& value) override;
    void wrResBuf(const OdResBuf& item) override;

private:
    struct Token {
        int code;
        OdUInt32 offset;
        OdUInt32 length;
    };
    void append(int code, const char* text, size_t length);
    void wrInteger(int code, OdInt64 value);
    std::string_view text(const Token& t) const { return std::string_view(m_arena).substr(t.offset, t.length); }

    OdDbDatabase* m_database;
    std::string m_arena;
    std::vector<Token> m_groups;
    OdUInt32 m_position = 0;
    OdUInt32 m_objectEnd = 0;
    OdUInt32 m_lastItem = 0;  // where the last item read began
    std::string m_scratch;
};
