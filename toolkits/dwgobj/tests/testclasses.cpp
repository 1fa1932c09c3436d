// The tests' registered classes.
#include "dwgobj_fixture.h"

// Defines two registered classes, the second a child of the first, and files the first's four
// fields through DWG and DXF filers. Each filing method runs the OdDbObject part first, and the
// readers stop if that part fails. Writers and readers form pairs that must change together.
DWGOBJ_DEFINE_MEMBERS(TestThing, OdDbObject, 23, 0, 0, u"GXTESTTHING", u"DwgObjTests|Description: a test thing")

TestThing::TestThing() = default;
TestThing::~TestThing() = default;

void TestThing::setCount(OdInt16 count) {
    assertWriteEnabled();
    m_count = count;
}

OdInt16 TestThing::count() const {
    assertReadEnabled();
    return m_count;
}

OdResult TestThing::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbObject::dwgInFields(filer); r != eOk) return r;
    // The values carry no tags, so these reads must keep the order and types of dwgOutFields. The
    // status is looked at only after the last one.
    m_count = filer->rdInt16();
    m_size = filer->rdDouble();
    m_name = filer->rdString();
    m_where = filer->rdPoint3d();
    return filer->filerStatus();
}

void TestThing::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbObject::dwgOutFields(filer);
    filer->wrInt16(m_count);
    filer->wrDouble(m_size);
    filer->wrString(m_name);
    filer->wrPoint3d(m_where);
}

OdResult TestThing::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbObject::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"TestThing")) return eBadDxfSequence;
    OdResBuf item;
    // Groups may come in any order: an absent one leaves its member unchanged, a repeated one
    // keeps the last value.
    while (filer->nextInSubclass(item)) {
        switch (item.restype()) {
        case 70: m_count = item.getInt16(); break;
        case 40: m_size = item.getDouble(); break;
        case 1: m_name = item.getString(); break;
        case 10: m_where = item.getPoint3d(); break;
        default: return eBadDxfSequence;
        }
    }
    return eOk;
}

void TestThing::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbObject::dxfOutFields(filer);
    filer->wrSubclassMarker(u"TestThing");
    filer->wrInt16(70, m_count);
    filer->wrDouble(40, m_size);
    filer->wrString(1, m_name);
    filer->wrPoint3d(10, m_where);
}

DWGOBJ_DEFINE_MEMBERS(TestChild, TestThing, 23, 0, 0, u"GXTESTCHILD", u"DwgObjTests|Description: a test child")

TestChild::TestChild() = default;
TestChild::~TestChild() = default;
