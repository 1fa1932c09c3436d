// CDgnExport's reference attachments: an external reference of the drawing written back as the
// attachment it stands for.
#include "v7/dgnexport.h"

#include "v7/isffcell.h"

#include "model/blockgr.h"

#include <cctype>
#include <cstdlib>

namespace {

// The number of a block name "XRef(N)", which an attachment without a logical name is given; 0 for
// any other name.
int UnnamedAttachment(const CString& name) {
    if (name.GetLength() < 7 || name.Left(5).CompareNoCase("XRef(") != 0 || name.Right(1) != ")") return 0;
    const CString digits = name.Mid(5, name.GetLength() - 6);
    for (int i = 0; i < digits.GetLength(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return 0;
    const long number = std::strtol(digits, nullptr, 10);
    return number > 0 && number < 32768 ? static_cast<int>(number) : 0;
}

} // namespace

int CDgnExport::ExportXReference(CXReferenceGr& reference) {
    constexpr int kFileNameChars = 64;
    constexpr int kLogicalNameChars = 21;
    const CString& file = reference.GetFileName();
    if (m_cellDepth != 0 || file.IsEmpty() || file.GetLength() > kFileNameChars) return 0;
    CVertex origin;
    double scale = 1;
    CHMatrix rotation;
    const CBrushedPropertyGr& placement = *reference.GetBlockProperties();
    if (!DecomposeUniformTransform(placement.GetMatrix(), origin, scale, rotation)) return 0;

    CRecHeader record;
    record.SetType(5);
    record.SetLevel(9);
    CIsffReference element(record);
    const int unnamed = UnnamedAttachment(reference.GetName());
    ++m_attachments;
    element.m_fileNumber = static_cast<short>(unnamed ? unnamed : m_attachments);
    element.m_fileName.Set(file);
    const CString logical = unnamed ? CString() : reference.GetName().Left(kLogicalNameChars);
    element.m_logicalName.Set(logical);
    element.m_logicalNameLength = static_cast<short>(logical.GetLength());
    element.m_displayFlags = placement.IsVisible() ? 2 : 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            element.m_transform[3 * r + c] = rotation.GetElement(r, c);
    element.m_scale = scale;
    element.m_masterOrigin = DPoint3(origin);
    m_ownRange = false;
    WriteElement(element);
    return 1;
}
