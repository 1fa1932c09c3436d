// V7 design files for tests: our seed's records with chosen units and global origin, then elements
// written by the V7 element classes, and the records those classes only read (tag sets, tags and
// text nodes) spelled out field by field in the order the classes read them.
#pragma once

#include "v7/dgnloader.h"
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffseed.h"
#include "v7/isffsettings.h"
#include "v7/isffstream.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace v7records {

using Bytes = std::vector<unsigned char>;

// A design file of our seed's records with the given units of resolution per master unit and
// global origin (in master units), then what `body` writes, then the end word; `header`, when given,
// changes the settings record before it is written.
inline Bytes DesignFile(int is3D, int uorPerMaster, const DPoint3& origin,
                        const std::function<void(CIsffOutStream&)>& body,
                        const std::function<void(CIsffSettings&)>& header = {}) {
    CIsffOutStream seedOut;
    seedOut.OpenMemory();
    WriteSeedDesignFile(seedOut, is3D);
    const Bytes seed(reinterpret_cast<const unsigned char*>(seedOut.GetMemoryData()),
                     reinterpret_cast<const unsigned char*>(seedOut.GetMemoryData()) + seedOut.GetMemorySize());
    CIsffStream in;
    in.OpenBuffer(seed.data(), seed.size());
    CDgnLoader loader;
    loader.Load(in);
    CIsffSettings* settings = loader.GetSettings();
    settings->SetSubunitsPerMaster(1);
    settings->SetUorPerSubunit(uorPerMaster);
    settings->m_globalOrigin = origin;
    if (header) header(*settings);
    CIsffOutStream out;
    out.OpenMemory();
    out.Set3D(is3D);
    out.SetUorFactor(uorPerMaster);
    loader.WriteAll(out);
    body(out);
    out.WriteTermination();
    return Bytes(reinterpret_cast<const unsigned char*>(out.GetMemoryData()),
                 reinterpret_cast<const unsigned char*>(out.GetMemoryData()) + out.GetMemorySize());
}

// Gives the element the element-id linkage with `id`.
inline void AddId(CDispHeader& element, int32_t id) {
    auto* linkage = new CAssocAttrib(CBaseAttrib(3, ASSOC_LINKAGE_ID));
    linkage->m_assocId = id;
    element.AddLinkage(linkage);
}

// A cell named `name` at (5, 6) holding `count` lines, with the id `id`.
inline void WriteCell(CIsffOutStream& out, const char* name, int count, int32_t id) {
    CIsffCellInst cell;
    cell.SetName(name);
    cell.SetOrigin(CVertex(5, 6, 0));
    AddId(cell, id);
    cell.Write(out);
    for (int i = 0; i < count; ++i) {
        CIsffLine line;
        line.SetComplex(1);
        line.SetStartPoint(CVertex(0, i, 0));
        line.SetEndPoint(CVertex(1, i, 0));
        line.Write(out);
    }
    CIsffCellEnd end;
    out.FinishElement();
    end.SetLength(static_cast<unsigned short>((out.GetPosition() - cell.GetLengthPosition()) / 2),
                  cell.GetLengthPosition());
    end.Write(out);
}

// A tag definition of a tag set; `number` is the default of the numeric types.
struct TagDefinitionRecord {
    std::string name;
    unsigned id = 1;
    std::string prompt;
    int type = 1; // 1 text, 2 16-bit, 3 32-bit, 4 double
    std::string text;
    double number = 0;
};

// A tag set (type 66, level 24) with the id `setId`.
inline void WriteTagSet(CIsffOutStream& out, int32_t setId, const char* name,
                        const std::vector<TagDefinitionRecord>& definitions) {
    CDispHeader header;
    header.SetType(66);
    header.SetLevel(24);
    out.WriteRecordHeader(header);
    out.WriteDispHeader(header);
    for (int i = 0; i < 8; ++i)
        out.WriteByte(0);
    out.WriteWord(static_cast<unsigned short>(definitions.size()));
    out.WriteWord(0);
    out.WriteZString(name);
    out.WriteZString("");
    for (const TagDefinitionRecord& d : definitions) {
        out.WriteZString(d.name.c_str());
        out.WriteWord(static_cast<unsigned short>(d.id));
        out.WriteZString(d.prompt.c_str());
        out.WriteWord(static_cast<unsigned short>(d.type));
        for (int i = 0; i < 5; ++i)
            out.WriteByte(0);
        switch (d.type) {
        case 1: out.WriteZString(d.text.c_str()); break;
        case 2: out.WriteWord(static_cast<unsigned short>(static_cast<int16_t>(d.number))); break;
        case 3: out.WriteNativeLong(static_cast<int32_t>(d.number)); break;
        case 4: out.WriteDFloat(d.number); break;
        default: break;
        }
    }
    if (out.GetPosition() & 1) out.WriteByte(0);
    out.WriteNativeLong(0);
    out.WriteNativeLong(setId);
}

// A tag (type 37) of tag `tagId` of the set `setId`, attached to the element with id `target`. Sizes,
// origin and offset are in master units; `rotation` is the angle about z (radians), written as an
// angle in a 2D file and as a quaternion in a 3D one.
struct TagRecord {
    int32_t target = 0;
    int32_t setId = 0;
    unsigned tagId = 1;
    int type = 1;
    std::string text;
    int32_t integer = 0;
    double real = 0;
    DPoint3 origin;
    DPoint3 offset;
    double length = 1;
    double height = 1;
    double rotation = 0;
    int font = 0;
    int justification = 0;
    int level = 1;
};

inline void WriteTag(CIsffOutStream& out, const TagRecord& tag) {
    CDispHeader header;
    header.SetType(37);
    header.SetLevel(tag.level);
    out.WriteRecordHeader(header);
    out.WriteDispHeader(header);
    out.WriteNativeLong(tag.target);
    out.WriteWord(0);
    out.WriteByte(0); // flags: shown
    out.WriteByte(0);
    for (const double v : {tag.origin.x, tag.origin.y, tag.origin.z})
        out.WriteNativeLong(out.ToUor(v));
    out.WriteNativePoint3(tag.offset);
    out.WriteNativeLong(tag.setId);
    out.WriteWord(static_cast<unsigned short>(tag.tagId));
    out.WriteWord(static_cast<unsigned short>(tag.type));
    for (int i = 0; i < 32; ++i)
        out.WriteByte(0);
    out.WriteNativeLong(out.ToUor(tag.length / 0.006));
    out.WriteNativeLong(out.ToUor(tag.height / 0.006));
    CIsffRotation turn;
    turn.SetAngle2D(static_cast<int32_t>(std::lround(tag.rotation * 180 / std::numbers::pi * 360000)));
    if (out.Is3D()) {
        out.WriteQuaternion(turn.m, turn.m_stored, true);
    } else {
        out.WriteNativeLong(turn.m_angle);
        for (int i = 0; i < 3; ++i)
            out.WriteNativeLong(0);
    }
    for (int i = 0; i < 12; ++i)
        out.WriteByte(0);
    out.WriteByte(static_cast<unsigned char>(tag.font));
    out.WriteByte(static_cast<unsigned char>(tag.justification));
    for (int i = 0; i < 8; ++i)
        out.WriteByte(0);
    switch (tag.type) {
    case 1: out.WriteZString(tag.text.c_str()); break;
    case 2: out.WriteWord(static_cast<unsigned short>(static_cast<int16_t>(tag.integer))); break;
    case 3: out.WriteNativeLong(tag.integer); break;
    case 4: out.WriteDFloat(tag.real); break;
    default: break;
    }
}

// A text node (type 7) at `origin` turned by `rotation` about z, whose length covers what
// `components` writes (elements that should carry the complex bit).
inline void WriteTextNode(CIsffOutStream& out, const DPoint3& origin, double rotation, int count,
                          const std::function<void()>& components) {
    CDispHeader header;
    header.SetType(7);
    header.SetLevel(1);
    out.WriteRecordHeader(header);
    out.WriteDispHeader(header);
    CComplexInfo length;
    out.WriteWordWithMark(length, 0);
    out.WriteWord(static_cast<unsigned short>(count));
    out.WriteWord(1);  // node number
    out.WriteByte(0);  // longest line
    out.WriteByte(0);  // lines used
    out.WriteByte(0);  // font
    out.WriteByte(0);  // justification
    out.WriteIsffLong(0);
    out.WriteIsffLong(out.ToUor(1 / 0.006));
    out.WriteIsffLong(out.ToUor(1 / 0.006));
    CIsffRotation turn;
    turn.SetAngle2D(static_cast<int32_t>(std::lround(rotation * 180 / std::numbers::pi * 360000)));
    out.WriteRotation(turn);
    out.WritePoint(origin);
    components();
    out.FinishElement();
    out.PatchWord(length.m_position, static_cast<unsigned short>((out.GetPosition() - length.m_position) / 2));
}

// A text of the V7 classes at `origin`, turned by `angle` about z.
inline CIsffText Text(const CString& string, const DPoint3& origin, double height, double width, double angle = 0) {
    CIsffText text;
    text.SetText(string);
    text.SetOrigin(origin.ToVertex());
    text.SetHeightMultiplier(height);
    text.SetLengthMultiplier(width);
    CIsffRotation turn;
    turn.SetAngle2D(static_cast<int32_t>(std::lround(angle * 180 / std::numbers::pi * 360000)));
    text.m_rotation = turn;
    return text;
}

} // namespace v7records
