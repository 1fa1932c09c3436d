// Structure entities: 304, 308, 314, 402, 404, 406, 408 and 410.
#include "structureimpl.h"

#include "curvesimpl.h"
#include "factory.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace IgesLib {

namespace {

// Each overload takes a const public pointer yet hands back a mutable implementation, so const
// getters and setters reach their data through the same function.
CIgesLineFontDefinitionImpl* I(const CIgesLineFontDefinition* p) {
    return ImplAccess::Of<CIgesLineFontDefinitionImpl>(p);
}
CIgesSubfigureDefinitionImpl* I(const CIgesSubfigureDefinition* p) {
    return ImplAccess::Of<CIgesSubfigureDefinitionImpl>(p);
}
CIgesAssociativityInstanceImpl* I(const CIgesAssociativityInstance* p) {
    return ImplAccess::Of<CIgesAssociativityInstanceImpl>(p);
}
CIgesDrawingImpl* I(const CIgesDrawing* p) {
    return ImplAccess::Of<CIgesDrawingImpl>(p);
}
CIgesPropertyImpl* I(const CIgesProperty* p) {
    return ImplAccess::Of<CIgesPropertyImpl>(p);
}
CIgesSingularSubfigureInstanceImpl* I(const CIgesSingularSubfigureInstance* p) {
    return ImplAccess::Of<CIgesSingularSubfigureInstanceImpl>(p);
}
CIgesViewImpl* I(const CIgesView* p) {
    return ImplAccess::Of<CIgesViewImpl>(p);
}

// A null implementation gives a null public pointer, so an unfilled slot or unset reference passes
// through to the caller as null.
CIgesEntity* PublicOf(const CIgesEntityImpl* e) {
    return e ? e->GetEntity() : nullptr;
}

// The public object of entry i of a list; null past the end, an invalid argument below 0.
CIgesEntity* PublicAt(const CArray<CIgesEntityImpl*>& list, int index) {
    // Negative indices throw while indices past the end give null, so a caller can loop until null
    // instead of asking for the count first.
    if (index < 0) ThrowInvalidArgument();
    return index < list.GetSize() ? PublicOf(list[index]) : nullptr;
}

// Compares pointers and returns the first match, so an entity listed twice is found at its lower
// index. A null argument matches the first null slot, which lets RemoveView clear slots that were
// sized but not filled.
INT_PTR FindIn(const CArray<CIgesEntityImpl*>& list, const CIgesEntityImpl* e) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i] == e) return i;
    return -1;
}

} // namespace

// ---- colours --------------------------------------------------------------------------------------

CIgesTriple ColorToPercent(int color) {
    // Red sits in the low byte, green in the second and blue in the third; higher bits are
    // ignored. Dividing by 2.55 maps 255 to 100. For 0x0080FF the result is 100, about 50.2, and
    // 0.
    return CIgesTriple((color & 0xFF) / 2.55, ((color >> 8) & 0xFF) / 2.55, ((color >> 16) & 0xFF) / 2.55);
}

namespace {
int PercentToByte(double percent) {
    // Rounding rather than truncating lets a byte survive the trip through ColorToPercent: 128
    // becomes 50.196..., which times 2.55 lands within rounding error of 128 and comes back as
    // 128.
    double b = std::nearbyint(percent * 2.55);
    // Written as a negated comparison so that NaN, for which every comparison is false, gives 0
    // along with zero and negative values. This keeps NaN away from the cast to int, where it
    // would be undefined.
    if (!(b > 0)) return 0;
    return b > 255 ? 255 : static_cast<int>(b);
}
} // namespace

// Inverse of ColorToPercent, with x in the low byte. Each component is clamped to 0..255 first, so
// a percentage outside 0..100 cannot spill into a neighbouring byte.
int PercentToColor(const CIgesTriple& percent) {
    return PercentToByte(percent.x) | PercentToByte(percent.y) << 8 | PercentToByte(percent.z) << 16;
}

// Numbers 1 to 8 index the table from zero, so 2 gives {100, 0, 0}. Any other number, 0 and
// negatives included, falls back to the first entry, black.
CIgesTriple StandardColorPercent(int number) {
    static const CIgesTriple table[8] = {
        {0, 0, 0},       {100, 0, 0},   {0, 100, 0},   {0, 0, 100},
        {100, 100, 0},   {100, 0, 100}, {0, 100, 100}, {100, 100, 100},
    };
    return table[number >= 1 && number <= 8 ? number - 1 : 0];
}

// ---- 304 line font definition ---------------------------------------------------------------------

CIgesLineFontDefinitionImpl::CIgesLineFontDefinitionImpl() : CIgesEntityImpl(304) {
    SetPublic(new CIgesLineFontDefinition(this));
    // Form 2 is the segment form, in which lengths and the visibility pattern are the parameters;
    // form 1 uses the template fields instead.
    SetForm(2);
    m_wDEMask = 0xCCA5;
    m_nEntityUse = 2;
}

CIgesLineFontDefinitionImpl::~CIgesLineFontDefinitionImpl() {
    // The call names the class because virtual dispatch inside a destructor stops at this class
    // anyway. It has to happen here, while the members of this class still exist.
    CIgesLineFontDefinitionImpl::ReleaseReferences();
}

void CIgesLineFontDefinitionImpl::ReleaseReferences() {
    // Own references go first, then the base class drops its own. Assigning null also clears the
    // pointer, so a second call, such as the one from the destructor, finds nothing left to
    // release.
    Assign(m_pTemplate, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesLineFontDefinitionImpl::GetChild(int index, CIgesEntityImpl*& child) {
    // The template counts as a child in form 1 alone. In other forms index 0 goes straight to the
    // base class, with the index unchanged.
    if (m_nForm == 1 && index == 0) return YieldChild(m_pTemplate, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Builds the hexadecimal visibility mask from the signs of the segments, the first segment taking
// the highest bit. Lengths 5, -2, 5, -2, 5 give the bits 10101, which is "15". A stored zero
// counts as visible.
CString CIgesLineFontDefinitionImpl::GetPattern() const {
    const INT_PTR n = m_segments.GetSize();
    // Bit b (from the least significant end) belongs to segment n - 1 - b.
    auto bit = [&](INT_PTR b) { return b < n && m_segments[n - 1 - b] >= 0 ? 1 : 0; };
    CString hex;
    // Starts at the highest group of four bits, rounding up so that a partly filled group is
    // included: 5 segments give (5 + 3) / 4 - 1 = 1, hence two digits. Bits past the last segment
    // read as 0.
    for (INT_PTR nibble = (n + 3) / 4 - 1; nibble >= 0; --nibble) {
        int v = bit(4 * nibble) | bit(4 * nibble + 1) << 1 | bit(4 * nibble + 2) << 2 | bit(4 * nibble + 3) << 3;
        // Leading zero digits are left out, so the text does not reveal how many segments there
        // are; the count has to be stored separately. If nothing remains, the text becomes "0".
        if (v == 0 && hex.IsEmpty()) continue;
        hex += "0123456789ABCDEF"[v];
    }
    return hex.IsEmpty() ? CString("0") : hex;
}

// Applies a mask to the segments already present by changing their signs and keeping their
// lengths. The segments must therefore be sized and filled first; a mask set on an empty list has
// no effect.
void CIgesLineFontDefinitionImpl::SetPattern(const CString& text) {
    const char* p = text.GetString();
    while (*p == ' ')
        ++p;
    // An optional 0x or 0X prefix is skipped. The digit count then ends at the first character
    // that is not hexadecimal, so trailing text is ignored.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    size_t digits = 0;
    while (std::isxdigit(static_cast<unsigned char>(p[digits])))
        ++digits;
    // A text that is no hexadecimal number leaves every segment visible.
    if (digits == 0) return;
    const INT_PTR n = m_segments.GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        // Segment i owns bit n - 1 - i, the same mapping as in GetPattern. With 5 segments and
        // "15", segment 0 has bit 4 and reads the '1', so it is visible; segment 1 has bit 3 of
        // the '5', which is 0, so it is blank.
        const INT_PTR b = n - 1 - i;
        int on = 0;
        // A text with fewer digits than the segments need is treated as if zeros stood in front,
        // so the leading segments become blank. Surplus digits at the front are not looked at.
        if (static_cast<size_t>(b / 4) < digits) {
            char c = p[digits - 1 - b / 4];
            // Setting bit 0x20 folds upper case to lower case, so one subtraction serves both. The
            // digits were checked with isxdigit, so no other character gets here.
            int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            on = v >> (b % 4) & 1;
        }
        double& s = m_segments[i];
        // Taking the absolute value first makes the result independent of the earlier sign, so a
        // pattern can be applied again over an old one.
        s = on ? std::fabs(s) : -std::fabs(s);
    }
}

// In form 2, parameter 1 is the count n, 2 to n + 1 are the lengths and n + 2 is the pattern.
// SetOwnCount gets n + 3 because parameter 0 is counted too: 5 segments make 8 parameters.
void CIgesLineFontDefinitionImpl::GetParameter(VARIANT& v) {
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nForm == 1)
        return GetFields(v, {FInt(m_nOrientation), FPtr(m_pTemplate), FReal(m_dDistance), FReal(m_dScale)});
    // Forms other than 1 and 2 have parameter 0 alone, hence an own count of 1.
    if (m_nForm != 2) return SetOwnCount(1);
    const INT_PTR n = m_segments.GetSize();
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(n));
    // The sign is an internal visibility flag, so the length leaves without it and the pattern
    // that follows carries the visibility.
    if (m_nIndex <= n + 1) return PutReal(v, std::fabs(m_segments[m_nIndex - 2]));
    if (m_nIndex == n + 2) return PutString(v, GetPattern());
    SetOwnCount(n + 3);
}

// Parameters must arrive in ascending order: the count sizes the list, the lengths fill it, and
// the pattern then sets their signs. Later positions are worked out from the list size at that
// moment.
bool CIgesLineFontDefinitionImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nForm == 1) {
        // The template is taken here instead of through the field list. It still appears in that
        // list so that distance and scale keep positions 3 and 4.
        if (m_nIndex == 2) return TakePointerAlways(v, m_pTemplate);
        return SetFields(v, {FInt(m_nOrientation), FPtr(m_pTemplate), FReal(m_dDistance), FReal(m_dScale)});
    }
    // Other forms have no parameters of their own; their values are ignored.
    if (m_nForm != 2) return true;
    const INT_PTR n = m_segments.GetSize();
    if (m_nIndex == 1) {
        int count;
        if (!TakeInt(v, count)) return false;
        // Emptying the list before sizing it keeps lengths from an earlier read out of the new
        // one. CheckCount is told that each segment takes one parameter and that one more, the
        // pattern, follows.
        m_segments.RemoveAll();
        m_segments.SetSize(CheckCount(count, 1, 1));
        return true;
    }
    if (m_nIndex <= n + 1) return TakeReal(v, m_segments[m_nIndex - 2]);
    if (m_nIndex == n + 2) {
        CString pattern;
        if (!TakeString(v, pattern)) return false;
        SetPattern(pattern);
        return true;
    }
    SetOwnCount(n + 3);
    return true;
}

CIgesLineFontDefinition::CIgesLineFontDefinition(CIgesLineFontDefinitionImpl* impl) : CIgesEntity(impl) {}

// Writes an existing segment or, when index equals the count, appends one. A larger index is
// refused with false, so the list cannot get gaps. Pass a non-negative length, since the sign of
// the stored value records visibility.
bool CIgesLineFontDefinition::SetSegment(int index, double length, bool visible) {
    CArray<double>& s = I(this)->m_segments;
    if (index < 0) ThrowInvalidArgument();
    if (index > s.GetSize()) return false;
    s.SetAtGrow(index, visible ? length : -length);
    return true;
}

int CIgesLineFontDefinition::GetSegmentCount() const {
    return static_cast<int>(I(this)->m_segments.GetSize());
}

// Splits the stored value back into length and visibility. On false both output arguments keep the
// values the caller gave them.
bool CIgesLineFontDefinition::GetSegment(int index, double& length, bool& visible) const {
    const CArray<double>& s = I(this)->m_segments;
    if (index < 0) ThrowInvalidArgument();
    if (index >= s.GetSize()) return false;
    length = std::fabs(s[index]);
    visible = !(s[index] < 0);
    return true;
}

// ---- 308 subfigure definition ---------------------------------------------------------------------

CIgesSubfigureDefinitionImpl::CIgesSubfigureDefinitionImpl() : CIgesEntityImpl(308) {
    SetPublic(new CIgesSubfigureDefinition(this));
    SetForm(0);
    m_wDEMask = 0xCFED;
    m_nEntityUse = 2;
}

CIgesSubfigureDefinitionImpl::~CIgesSubfigureDefinitionImpl() {
    CIgesSubfigureDefinitionImpl::ReleaseReferences();
}

void CIgesSubfigureDefinitionImpl::ReleaseReferences() {
    // Gives back the references that AddMember and the parameter reader took on the members,
    // before the base class releases its own.
    ReleaseAll(m_members);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesSubfigureDefinitionImpl::GetChild(int index, CIgesEntityImpl*& child) {
    // Members take the child indices from 0 up. Anything beyond goes to the base class with the
    // index as it was, not reduced by the member count.
    if (index >= 0 && index < m_members.GetSize()) return YieldChild(m_members[index], child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Drops members that may not stay in a subfigure. It walks from the end to the start because
// RemoveAt shifts the later entries down, which would make a forward loop skip one.
void CIgesSubfigureDefinitionImpl::Prepare() {
    // Curves and surfaces stay, and so do other subfigures, instanced or held directly: a definition
    // that nests them places each inside its own (an instance with its own placement).
    for (INT_PTR i = m_members.GetSize(); i-- > 0;) {
        CIgesEntityImpl* m = m_members[i];
        if (IsCurveType(m) || IsSurfaceType(m) || (m && (m->m_nType == 408 || m->m_nType == 308))) continue;
        // The entry leaves the list before its reference is released, so the list does not hold a
        // pointer to an entity that the release may have deleted.
        m_members.RemoveAt(i);
        Release(m);
    }
}

// Parameter 1 is the depth, 2 the name, 3 the member count, and the member pointers start at 4,
// which is the offset handed to GetPointerList.
void CIgesSubfigureDefinitionImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_members.GetSize();
    switch (m_nIndex) {
    case 0:
        return CIgesEntityImpl::GetParameter(v);
    case 1:
        return PutInt(v, m_nDepth);
    case 2:
        return PutString(v, m_name);
    case 3:
        return PutInt(v, static_cast<int>(n));
    default:
        return GetPointerList(v, m_members, 4);
    }
}

bool CIgesSubfigureDefinitionImpl::SetParameter(const VARIANT& v) {
    int count;
    switch (m_nIndex) {
    case 0:
        return CIgesEntityImpl::SetParameter(v);
    case 1:
        return TakeInt(v, m_nDepth);
    case 2:
        return TakeString(v, m_name);
    case 3:
        if (!TakeInt(v, count)) return false;
        // The old members are given up and the list is sized to the new count before any pointer
        // arrives, so parameter 3 has to be read ahead of 4 and up.
        ResetCounted(m_members, CheckCount(count, 1));
        return true;
    default:
        return SetPointerList(v, m_members, 4);
    }
}

CIgesSubfigureDefinition::CIgesSubfigureDefinition(CIgesSubfigureDefinitionImpl* impl) : CIgesEntity(impl) {}
void CIgesSubfigureDefinition::SetDepth(int depth) {
    I(this)->m_nDepth = depth;
}
int CIgesSubfigureDefinition::GetDepth() const {
    return I(this)->m_nDepth;
}
void CIgesSubfigureDefinition::SetName(LPCSTR name) {
    // A null name is stored as an empty one.
    I(this)->m_name = name ? name : "";
}
LPCSTR CIgesSubfigureDefinition::GetName() const {
    // The pointer leads into the stored string, so it is good until the name is next changed or
    // the entity is destroyed. Copy it to keep it longer.
    return I(this)->m_name.GetString();
}
// Tries the type as a curve first and then as a surface, and returns null without touching the
// list if it is neither. The types it accepts are thus narrower than those Prepare keeps, which
// include 308 and 408.
CIgesEntity* CIgesSubfigureDefinition::AddMember(int type) {
    CIgesSubfigureDefinitionImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeCurve(type);
    if (!e) e = self->MakeSurface(type);
    if (!e) return nullptr;
    self->m_members.Add(e);
    // The list holds a counted reference, which Prepare and ReleaseReferences later give back.
    // Without it their release would be one too many.
    e->AddRef();
    return e->GetEntity();
}
int CIgesSubfigureDefinition::GetMemberCount() const {
    return static_cast<int>(I(this)->m_members.GetSize());
}
CIgesEntity* CIgesSubfigureDefinition::GetMember(int index) const {
    return PublicAt(I(this)->m_members, index);
}

// ---- 314 colour definition ------------------------------------------------------------------------

CIgesColorDefinitionImpl::CIgesColorDefinitionImpl() : CIgesEntityImpl(314) {
    // No public object is attached here, unlike in the constructors of the other entities around
    // it.
    SetForm(0);
    m_wDEMask = 0xCE81;
    m_nEntityUse = 2;
}

// Names the colour after its percentages, rounded to whole numbers: 100, 50.2 and 0 give
// "RGB(100,50,0)". The buffer size bounds the write, so extreme values shorten the name instead of
// overrunning it.
void CIgesColorDefinitionImpl::SetNameFromColor() {
    char text[128];
    std::snprintf(text, sizeof text, "RGB(%1.0lf,%1.0lf,%1.0lf)", m_color.x, m_color.y, m_color.z);
    m_name = text;
}

void CIgesColorDefinitionImpl::GetParameter(VARIANT& v) {
    // The name is an optional fourth parameter. When it is empty the record ends after the three
    // percentages, an own count of 4 including parameter 0; with a name the count is 5.
    if (m_nIndex == 4 && !m_name.IsEmpty()) return PutString(v, m_name);
    if (m_nIndex == 4) return SetOwnCount(4);
    GetFields(v, {FReal(m_color.x), FReal(m_color.y), FReal(m_color.z)});
    // Comes after GetFields because the list given there has three fields and does not know of the
    // name, which has to be included in the count.
    if (m_nIndex >= 4) SetOwnCount(5);
}

bool CIgesColorDefinitionImpl::SetParameter(const VARIANT& v) {
    // On reading, position 4 is taken as the name whether or not one was set before, so the own
    // count is 5 here in both cases.
    if (m_nIndex == 4) return TakeString(v, m_name);
    bool ok = SetFields(v, {FReal(m_color.x), FReal(m_color.y), FReal(m_color.z)});
    if (m_nIndex >= 4) SetOwnCount(5);
    return ok;
}

// ---- 402 associativity instance -------------------------------------------------------------------

CIgesAssociativityInstanceImpl::CIgesAssociativityInstanceImpl() : CIgesEntityImpl(402) {
    SetPublic(new CIgesAssociativityInstance(this));
    // The lists are still empty at this point, so the regrouping and view clean-up in SetForm have
    // nothing to do.
    SetForm(1);
    m_wDEMask = 0xCC81;
    m_nEntityUse = 0;
}

CIgesAssociativityInstanceImpl::~CIgesAssociativityInstanceImpl() {
    CIgesAssociativityInstanceImpl::ReleaseReferences();
}

// Unlinks both lists. Views are told to drop their back pointer to this instance so that none is
// left pointing at a destroyed object; members leave through ClearMembers.
void CIgesAssociativityInstanceImpl::ReleaseReferences() {
    while (!m_views.IsEmpty()) {
        CIgesEntityImpl* view = m_views[m_views.GetSize() - 1];
        // Each entry is taken off the list before the view is called, so anything that looks at
        // the list during the call sees it without that entry.
        m_views.RemoveAt(m_views.GetSize() - 1);
        if (view) view->DropBackPointer(this);
    }
    ClearMembers(0);
    CIgesEntityImpl::ReleaseReferences();
}

// Lets every member go and leaves newSize slots for StoreMember to fill. A member that has left is
// deleted if nothing else holds it, so pointers to members should not be kept across this call.
void CIgesAssociativityInstanceImpl::ClearMembers(INT_PTR newSize) {
    while (!m_members.IsEmpty()) {
        CIgesEntityImpl* m = m_members[m_members.GetSize() - 1];
        m_members.RemoveAt(m_members.GetSize() - 1);
        if (m && m->LeaveInstance(this)) DeleteIfOrphan(m);
    }
    m_members.SetSize(newSize);
}

// Fills slot i, which must already exist. The new entity joins before the old one leaves, so
// storing the same entity over itself does not expose it to deletion in between.
void CIgesAssociativityInstanceImpl::StoreMember(INT_PTR i, CIgesEntityImpl* entity) {
    CIgesEntityImpl* old = m_members[i];
    m_members[i] = entity;
    if (entity) entity->JoinInstance(this, !IsViewForm());
    if (old && old->LeaveInstance(this)) DeleteIfOrphan(old);
}

void CIgesAssociativityInstanceImpl::SetForm(int form) {
    // Has to be read before the base class changes the form, since the test below compares the
    // state before and after.
    const bool wasViewForm = IsViewForm();
    CIgesEntityImpl::SetForm(form);
    // Members held as a group become listed only by a layer, and the other way round.
    if (wasViewForm != IsViewForm()) {
        for (INT_PTR i = 0; i < m_members.GetSize(); ++i) {
            if (CIgesEntityImpl* m = m_members[i]) {
                // Leaving and rejoining switches the kind of membership. The result of
                // LeaveInstance is ignored on purpose: the member comes straight back, so it must
                // not be checked for deletion here.
                m->LeaveInstance(this);
                m->JoinInstance(this, !IsViewForm());
            }
        }
    }
    // Form 3 is the one form whose parameters include views, so a change to any other form lets go
    // of them.
    if (form == 3) return;
    while (!m_views.IsEmpty()) {
        CIgesEntityImpl* view = m_views[m_views.GetSize() - 1];
        m_views.RemoveAt(m_views.GetSize() - 1);
        // A view is considered for deletion when it did drop this instance and no other back
        // pointer remains; a view still listed elsewhere stays.
        if (view && view->DropBackPointer(this) && view->m_backPointers.IsEmpty()) DeleteIfOrphan(view);
    }
}

// Links both directions and tests each on its own. A repeated call adds nothing, and a view
// already sitting in its slot, as when SetParameter puts it there, still gets its missing back
// pointer.
void CIgesAssociativityInstanceImpl::AddView(CIgesEntityImpl* view) {
    if (!view) return;
    if (FindIn(m_views, view) < 0) m_views.Add(view);
    if (!view->HasBackPointer(this)) view->AppendBackPointer(this);
}

// Unlike AddView this does not look for duplicates, so adding an entity twice lists it twice. The
// second argument of JoinInstance is true for a holding group and false for a view form, which
// lists its members without holding them.
void CIgesAssociativityInstanceImpl::AddEntity(CIgesEntityImpl* entity) {
    if (!entity) return;
    m_members.Add(entity);
    entity->JoinInstance(this, !IsViewForm());
}

// The result tells whether the view dropped its back pointer, not whether an entry was removed:
// clearing a null slot returns false. Deletion is left to the caller.
bool CIgesAssociativityInstanceImpl::RemoveView(CIgesEntityImpl* view) {
    INT_PTR i = FindIn(m_views, view);
    if (i < 0) return false;
    m_views.RemoveAt(i);
    return view && view->DropBackPointer(this);
}

// Removes the first occurrence and returns what LeaveInstance reports. The entity is not deleted
// here even if nothing holds it any more; ClearMembers and StoreMember do make that check.
bool CIgesAssociativityInstanceImpl::RemoveEntity(CIgesEntityImpl* entity) {
    INT_PTR i = FindIn(m_members, entity);
    if (i < 0) return false;
    m_members.RemoveAt(i);
    return entity && entity->LeaveInstance(this);
}

// The form decides the layout, and positions follow from the current list sizes. Writing therefore
// depends on the lists staying unchanged from the first parameter to the last.
void CIgesAssociativityInstanceImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_views.GetSize();
    const INT_PTR m = m_members.GetSize();
    const INT_PTR i = m_nIndex;
    if (i == 0) return CIgesEntityImpl::GetParameter(v);
    switch (m_nForm) {
    case 1:
    case 7:
    case 14:
    case 15:
        // Group forms hold the count and then the members. With 3 members, parameters 2 to 4 are
        // members 0 to 2 and the own count is 5.
        if (i == 1) return PutInt(v, static_cast<int>(m));
        if (i <= m + 1) return PutPointer(v, m_members[i - 2]);
        return SetOwnCount(m + 2);
    case 3:
        // Both counts come first, then all views, then all members. With 2 views and 3 members the
        // views are parameters 3 and 4, the members 5 to 7, and the own count is 8.
        if (i == 1) return PutInt(v, static_cast<int>(n));
        if (i == 2) return PutInt(v, static_cast<int>(m));
        if (i <= n + 2) return PutPointer(v, m_views[i - 3]);
        if (i <= n + m + 2) return PutPointer(v, m_members[i - n - 3]);
        return SetOwnCount(n + m + 3);
    case 16:
        // Parameters 1 and 2 both give the member count. The matrix pointer at 3 is kept as a
        // plain integer, and the members start at 4.
        if (i <= 2) return PutInt(v, static_cast<int>(m));
        if (i == 3) return PutInt(v, m_nMatrixPointer);
        if (i <= m + 3) return PutPointer(v, m_members[i - 4]);
        return SetOwnCount(m + 4);
    default:
        // Members added in memory take precedence over a count remembered from reading;
        // m_nOtherCount is used when there are none.
        if (i == 1) return PutInt(v, m ? static_cast<int>(m) : m_nOtherCount);
        return SetOwnCount(2);
    }
}

// Reads the layouts that GetParameter writes. Each count resizes its list, so it must come before
// the entries it describes; the sizes taken at the top are fresh for every call.
bool CIgesAssociativityInstanceImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_views.GetSize();
    const INT_PTR m = m_members.GetSize();
    const INT_PTR i = m_nIndex;
    int count;
    CIgesEntityImpl* e;
    if (i == 0) return CIgesEntityImpl::SetParameter(v);
    switch (m_nForm) {
    case 1:
    case 7:
    case 14:
    case 15:
        if (i == 1) {
            if (!TakeInt(v, count)) return false;
            ClearMembers(CheckCount(count, 1));
            return true;
        }
        if (i <= m + 1) {
            // A value that yields no entity fails the call and leaves the slot as it was.
            if (!TakePending(v, e) || !e) return false;
            StoreMember(i - 2, e);
            return true;
        }
        SetOwnCount(m + 2);
        return true;
    case 3:
        if (i == 1) {
            if (!TakeInt(v, count)) return false;
            // M follows, then the N views.
            CheckCount(count, 1, 1);
            // The old views are unlinked one by one through RemoveView so that their back pointers
            // go too. Each call removes one entry, null slots included, so the loop ends.
            while (!m_views.IsEmpty())
                RemoveView(m_views[m_views.GetSize() - 1]);
            m_views.SetSize(count);
            return true;
        }
        if (i == 2) {
            if (!TakeInt(v, count)) return false;
            // The n view pointers stand between this count and the members, so CheckCount has to
            // allow for them. Parameter 1 must already have set n.
            ClearMembers(CheckCount(count, 1, n));
            return true;
        }
        if (i <= n + 2) {
            if (!TakePending(v, e) || !e) return false;
            // The slot is filled before AddView is called. AddView then finds the view in the
            // list, appends no second entry, and just sets the back pointer.
            m_views[i - 3] = e;
            AddView(e);
            return true;
        }
        if (i <= n + m + 2) {
            if (!TakePending(v, e) || !e) return false;
            StoreMember(i - n - 3, e);
            return true;
        }
        SetOwnCount(n + m + 3);
        return true;
    case 16:
        if (i <= 2) {
            if (!TakeInt(v, count)) return false;
            // Both counts size the member list, and the second one decides. After the first, two
            // more parameters precede the members, the second count and the matrix pointer; after
            // the second, just the matrix pointer.
            ClearMembers(CheckCount(count, 1, i == 1 ? 2 : 1));
            return true;
        }
        if (i == 3) return TakeInt(v, m_nMatrixPointer);
        if (i <= m + 3) {
            if (!TakePending(v, e) || !e) return false;
            StoreMember(i - 4, e);
            return true;
        }
        SetOwnCount(m + 4);
        return true;
    default:
        // Only the member count is kept; the rest of the data is ignored.
        if (i == 1) {
            if (!TakeInt(v, count)) return false;
            // No slots are made for this count, so it is not passed to CheckCount; a negative
            // value is the one thing refused.
            if (count < 0) ThrowInvalidArgument();
            // With the list empty, GetParameter writes back the count stored on the next line.
            ClearMembers(0);
            m_nOtherCount = count;
        }
        return true;
    }
}

CIgesAssociativityInstance::CIgesAssociativityInstance(CIgesAssociativityInstanceImpl* impl) : CIgesEntity(impl) {}
void CIgesAssociativityInstance::AddView(CIgesEntity* view) {
    I(this)->AddView(CIgesEntityImpl::Of(view));
}
void CIgesAssociativityInstance::AddEntity(CIgesEntity* entity) {
    I(this)->AddEntity(CIgesEntityImpl::Of(entity));
}
int CIgesAssociativityInstance::GetViewCount() const {
    return static_cast<int>(I(this)->m_views.GetSize());
}
CIgesEntity* CIgesAssociativityInstance::GetView(int index) const {
    return PublicAt(I(this)->m_views, index);
}
int CIgesAssociativityInstance::GetEntityCount() const {
    return static_cast<int>(I(this)->m_members.GetSize());
}
CIgesEntity* CIgesAssociativityInstance::GetEntity(int index) const {
    return PublicAt(I(this)->m_members, index);
}

// ---- 404 drawing ----------------------------------------------------------------------------------

CIgesDrawingImpl::CIgesDrawingImpl() : CIgesEntityImpl(404) {
    SetPublic(new CIgesDrawing(this));
    SetForm(0);
    m_wDEMask = 0xC099;
    m_nEntityUse = 1;
}

CIgesDrawingImpl::~CIgesDrawingImpl() {
    CIgesDrawingImpl::ReleaseReferences();
}

void CIgesDrawingImpl::ReleaseReferences() {
    ReleaseViews(0);
    ReleaseAll(m_annotations);
    CIgesEntityImpl::ReleaseReferences();
}

// Gives up the view references and leaves newSize fresh entries. As elsewhere, the entry is
// removed before its view is released.
void CIgesDrawingImpl::ReleaseViews(INT_PTR newSize) {
    while (!m_views.IsEmpty()) {
        CIgesEntityImpl* view = m_views[m_views.GetSize() - 1].pView;
        m_views.RemoveAt(m_views.GetSize() - 1);
        Release(view);
    }
    m_views.SetSize(newSize);
}

// Views take child indices 0 to n - 1 and annotations follow directly. With 2 views, index 2 is
// annotation 0.
bool CIgesDrawingImpl::GetChild(int index, CIgesEntityImpl*& child) {
    const INT_PTR n = m_views.GetSize();
    if (index >= 0 && index < n) return YieldChild(m_views[index].pView, child);
    if (index >= n && index < n + m_annotations.GetSize()) return YieldChild(m_annotations[index - n], child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Each view takes k parameters, and a view's angle is reached when k is above 3. With k = 4 and 2
// views, parameter 8 is (8 - 2) / 4 = 1 and (8 - 2) % 4 = 2, the y origin of view 1; the
// annotation count is 10 and annotations start at 11.
void CIgesDrawingImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_views.GetSize(), m = m_annotations.GetSize(), k = PerView();
    const INT_PTR i = m_nIndex;
    if (i == 0) return CIgesEntityImpl::GetParameter(v);
    if (i == 1) return PutInt(v, static_cast<int>(n));
    if (i < 2 + k * n) {
        SDrawingView& view = m_views[(i - 2) / k];
        switch ((i - 2) % k) {
        case 0:
            return PutPointer(v, view.pView);
        case 1:
            return PutReal(v, view.origin.x);
        case 2:
            return PutReal(v, view.origin.y);
        default:
            return PutReal(v, view.dAngle);
        }
    }
    if (i == 2 + k * n) return PutInt(v, static_cast<int>(m));
    if (i <= 2 + k * n + m) return PutPointer(v, m_annotations[i - 3 - k * n]);
    SetOwnCount(3 + k * n + m);
}

bool CIgesDrawingImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_views.GetSize(), m = m_annotations.GetSize(), k = PerView();
    const INT_PTR i = m_nIndex;
    int count;
    if (i == 0) return CIgesEntityImpl::SetParameter(v);
    if (i == 1) {
        if (!TakeInt(v, count)) return false;
        // Each view needs k parameters, and the annotation count must still follow, hence the
        // arguments k and 1. Where the annotations begin depends on this count, so it has to be
        // read first.
        ReleaseViews(CheckCount(count, k, 1));
        return true;
    }
    if (i < 2 + k * n) {
        // A reference, so that the values below are stored in the array itself. It is good while
        // the view list keeps its size.
        SDrawingView& view = m_views[(i - 2) / k];
        switch ((i - 2) % k) {
        case 0:
            return TakePointer(v, view.pView);
        case 1:
            return TakeReal(v, view.origin.x);
        case 2:
            return TakeReal(v, view.origin.y);
        default:
            return TakeReal(v, view.dAngle);
        }
    }
    if (i == 2 + k * n) {
        if (!TakeInt(v, count)) return false;
        ResetCounted(m_annotations, CheckCount(count, 1));
        return true;
    }
    // ElementAt gives the slot itself, which TakePointer needs in order to store the entity there.
    if (i <= 2 + k * n + m) return TakePointer(v, m_annotations.ElementAt(i - 3 - k * n));
    SetOwnCount(3 + k * n + m);
    return true;
}

CIgesDrawing::CIgesDrawing(CIgesDrawingImpl* impl) : CIgesEntity(impl) {}

// Creates a view and adds it with the default origin and angle of SDrawingView. SetViewOrigin and
// SetViewAngle change them by the index the view received, the previous view count.
CIgesView* CIgesDrawing::AddView() {
    CIgesDrawingImpl* self = I(this);
    CIgesEntityImpl* view = self->MakeEntity(410);
    if (!view) return nullptr;
    SDrawingView slot;
    slot.pView = view;
    self->m_views.Add(slot);
    // The slot holds a counted reference, which ReleaseViews gives back.
    view->AddRef();
    return static_cast<CIgesView*>(view->GetEntity());
}
int CIgesDrawing::GetViewCount() const {
    return static_cast<int>(I(this)->m_views.GetSize());
}
CIgesView* CIgesDrawing::GetView(int index) const {
    const CArray<SDrawingView>& views = I(this)->m_views;
    if (index < 0) ThrowInvalidArgument();
    // A view pointer read from a file is held whatever it resolved to; only a view is answered.
    const CIgesEntityImpl* view = index < views.GetSize() ? views[index].pView : nullptr;
    return view && view->m_nType == 410 ? static_cast<CIgesView*>(view->GetEntity()) : nullptr;
}
// An index past the end gives a default pair, which cannot be told from a stored origin with the
// same values; check GetViewCount first where that matters.
CIgesPair CIgesDrawing::GetViewOrigin(int index) const {
    const CArray<SDrawingView>& views = I(this)->m_views;
    if (index < 0) ThrowInvalidArgument();
    return index < views.GetSize() ? views[index].origin : CIgesPair();
}
// An index past the end is ignored without notice, while a negative one throws. SetViewAngle
// behaves the same way.
void CIgesDrawing::SetViewOrigin(int index, const CIgesPair& origin) {
    CArray<SDrawingView>& views = I(this)->m_views;
    if (index < 0) ThrowInvalidArgument();
    if (index < views.GetSize()) views[index].origin = origin;
}
double CIgesDrawing::GetViewAngle(int index) const {
    const CArray<SDrawingView>& views = I(this)->m_views;
    if (index < 0) ThrowInvalidArgument();
    return index < views.GetSize() ? views[index].dAngle : 0.0;
}
void CIgesDrawing::SetViewAngle(int index, double angle) {
    CArray<SDrawingView>& views = I(this)->m_views;
    if (index < 0) ThrowInvalidArgument();
    if (index < views.GetSize()) views[index].dAngle = angle;
}
CIgesEntity* CIgesDrawing::AddAnnotation(int type) {
    CIgesDrawingImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeEntity(type);
    if (!e) return nullptr;
    // An entity without a public object could not be returned to the caller, so it is refused. It
    // is deleted directly because no list or reference holds it yet.
    if (!e->GetPublic()) {
        delete e;
        return nullptr;
    }
    self->m_annotations.Add(e);
    e->AddRef();
    return e->GetEntity();
}
int CIgesDrawing::GetAnnotationCount() const {
    return static_cast<int>(I(this)->m_annotations.GetSize());
}
CIgesEntity* CIgesDrawing::GetAnnotation(int index) const {
    return PublicAt(I(this)->m_annotations, index);
}
void CIgesDrawing::RemoveAllAnnotations() {
    CIgesEntityImpl::ReleaseAll(I(this)->m_annotations);
}

// ---- 406 property ---------------------------------------------------------------------------------

CIgesPropertyImpl::CIgesPropertyImpl() : CIgesEntityImpl(406) {
    SetPublic(new CIgesProperty(this));
    SetForm(1);
}

CIgesPropertyImpl::~CIgesPropertyImpl() {
    // VARIANT is a plain structure that does not free its contents, so the strings have to be
    // cleared explicitly before the array goes away.
    SetValueCount(0);
}

// Discards all values and makes n new ones. Each old value is cleared first, since removing the
// entries alone would leak their strings. Pointers obtained through ValueAt are no longer good
// afterwards.
void CIgesPropertyImpl::SetValueCount(INT_PTR n) {
    for (INT_PTR i = 0; i < m_values.GetSize(); ++i)
        VariantClear(&m_values[i]);
    m_values.RemoveAll();
    m_values.SetSize(n);
}

// Gives up to n values from first on the type vt. The range is cut off at the end of the list, so
// it does not grow it. The old content is cleared before the type changes, because VariantClear
// goes by the type to know what to free.
void CIgesPropertyImpl::SetTypedValues(INT_PTR first, INT_PTR n, VARTYPE vt) {
    for (INT_PTR i = first; i < first + n && i < m_values.GetSize(); ++i) {
        VARIANT& v = m_values[i];
        VariantClear(&v);
        v.vt = vt;
        // A string value gets an allocated empty string of its own, which a later VariantClear or
        // SetString frees.
        if (vt == VT_BSTR) v.bstrVal = SysAllocString(u"");
    }
}

void CIgesPropertyImpl::SetIntegerValues(INT_PTR first, INT_PTR n) {
    SetTypedValues(first, n, VT_INT);
}
void CIgesPropertyImpl::SetRealValues(INT_PTR first, INT_PTR n) {
    SetTypedValues(first, n, VT_R8);
}
void CIgesPropertyImpl::SetStringValues(INT_PTR first, INT_PTR n) {
    SetTypedValues(first, n, VT_BSTR);
}

// Replaces the values by the set that belongs to the form, so set the form before filling in
// values. Forms whose layout is null keep what they have.
void CIgesPropertyImpl::SetForm(int form) {
    CIgesEntityImpl::SetForm(form);
    m_wDEMask = 0xCC89;
    // Resets the status first; forms 27 to 36 then overwrite two of its fields at the end of the
    // function, so the order matters.
    SetStatus(0, 0, 0, 0);
    // Each letter one value: i integer, r real, s string.
    const char* layout = "";
    switch (form) {
    case 2:
        // The letters give the number and the order of the values, so "iii" makes three integers.
        layout = "iii";
        break;
    case 3:
    case 17:
    case 23:
        layout = "is";
        break;
    case 5:
        layout = "riiir";
        break;
    case 6:
        layout = "rriii";
        break;
    case 7:
    case 8:
    case 15:
        layout = "s";
        break;
    case 9:
        layout = "ssss";
        break;
    case 10:
        layout = "iiiiii";
        break;
    case 11:
    case 24:
    case 25:
    case 27:
    case 30:
    case 34:
    case 35:
        layout = nullptr; // values unchanged
        break;
    case 13:
        layout = "rss";
        break;
    case 16:
        layout = "rr";
        break;
    case 18:
        layout = "r";
        break;
    case 19:
    case 20:
    case 21:
        layout = "i";
        break;
    case 22:
        layout = "iiirrrrii";
        break;
    case 26:
        layout = "rri";
        break;
    case 28:
        layout = "iiisii";
        break;
    case 29:
        layout = "iiirriii";
        break;
    case 31:
        layout = "rrrrrrrr";
        break;
    case 32:
        layout = "sss";
        break;
    case 33:
        layout = "is";
        break;
    case 36:
        layout = "ii";
        break;
    default:
        break;
    }
    if (layout) {
        const INT_PTR n = static_cast<INT_PTR>(std::strlen(layout));
        // Makes the values untyped first; the loop then types them one at a time from the letters.
        SetValueCount(n);
        for (INT_PTR i = 0; i < n; ++i)
            SetTypedValues(i, 1, layout[i] == 'i' ? VT_INT : layout[i] == 'r' ? VT_R8 : VT_BSTR);
    }
    // The tables have one entry for each form from 27 to 36, indexed by form - 27. Form 28 uses
    // entry 1 and gets 2 and 2; form 36 uses entry 9 and gets 1 and 3.
    if (form >= 27 && form <= 36) {
        static const int subordinate[10] = {1, 2, 2, 2, 1, 1, 1, 1, 1, 1};
        static const int use[10] = {2, 2, 2, 2, 2, 1, 1, 1, 1, 3};
        m_wDEMask = 0xCC81;
        m_nSubordinate = subordinate[form - 27];
        m_nEntityUse = use[form - 27];
    }
}

void CIgesPropertyImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_values.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(n));
    if (m_nIndex <= n + 1) {
        // Parameter 1 is the count, so parameter k holds value k - 2.
        const VARIANT& value = m_values[m_nIndex - 2];
        switch (value.vt) {
        case VT_INT:
        case VT_R8:
        case VT_R4:
        case VT_BSTR:
            // Makes an independent copy, strings included. VariantCopy clears its target first, so
            // v must be an initialised VARIANT.
            VariantCopy(&v, &value);
            return;
        default:
            // A value of no type the file can hold is written as an empty parameter.
            return PutString(v, CString());
        }
    }
    SetOwnCount(n + 2);
}

// Reading the count drops the types that SetForm laid out. Each value then takes on the type of
// the variant that arrives, so the result follows the data and not the layout of the form.
bool CIgesPropertyImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_values.GetSize();
    int count;
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        if (!TakeInt(v, count)) return false;
        // Form 27's skipped parameter may be missing: the writer never writes it, and a record that
        // ends before it still reads (the values it lacks stay empty).
        SetValueCount(CheckCount(count, 1, 0));
        return true;
    }
    // Form 27 skips its parameter 3: parameter k of 4 or more gives value k - 3.
    const bool skip27 = m_nForm == 27;
    // With form 27 and 2 values, parameter 2 gives value 0, parameter 3 is skipped and parameter 4
    // gives value 1, so the own parameters end before 5. Other forms end before n + 2.
    const INT_PTR end = skip27 ? n + 3 : n + 2;
    if (m_nIndex < end) {
        INT_PTR at = m_nIndex - 2;
        if (skip27 && m_nIndex >= 3) at = m_nIndex == 3 ? -1 : m_nIndex - 3;
        // The index -1 marks the skipped parameter. The upper test matters for form 27 with no
        // values, where parameter 2 still falls inside the range but has no slot.
        if (at >= 0 && at < n) VariantCopy(&m_values[at], &v);
        return true;
    }
    SetOwnCount(end);
    return true;
}

CIgesProperty::CIgesProperty(CIgesPropertyImpl* impl) : CIgesEntity(impl) {}

namespace {
// Shared lookup of the accessors below: a negative index throws and one past the end gives null.
// The pointer leads into the array, so do not keep it across a change of form or count.
const VARIANT* ValueAt(const CIgesProperty* p, int index) {
    const CArray<VARIANT>& values = ImplAccess::Of<CIgesPropertyImpl>(p)->m_values;
    if (index < 0) ThrowInvalidArgument();
    return index < values.GetSize() ? &values[index] : nullptr;
}
} // namespace

int CIgesProperty::GetValueCount() const {
    return static_cast<int>(I(this)->m_values.GetSize());
}
bool CIgesProperty::IsInteger(int index) const {
    const VARIANT* v = ValueAt(this, index);
    return v && v->vt == VT_INT;
}
bool CIgesProperty::IsReal(int index) const {
    const VARIANT* v = ValueAt(this, index);
    return v && v->vt == VT_R8;
}
bool CIgesProperty::IsString(int index) const {
    const VARIANT* v = ValueAt(this, index);
    return v && v->vt == VT_BSTR;
}
// No conversion takes place: a real or string value gives 0, as does an index past the end. Use
// IsInteger to tell these from a stored 0.
int CIgesProperty::GetInteger(int index) const {
    const VARIANT* v = ValueAt(this, index);
    return v && v->vt == VT_INT ? v->intVal : 0;
}
double CIgesProperty::GetReal(int index) const {
    const VARIANT* v = ValueAt(this, index);
    return v && v->vt == VT_R8 ? v->dblVal : 0.0;
}
// Returns the length without the terminator. Call it with a null buffer to learn the size, then
// pass one of at least that length plus 1. When it returns 0, the buffer has not been written to.
int CIgesProperty::GetString(int index, LPSTR buffer) const {
    const VARIANT* v = ValueAt(this, index);
    if (!v || v->vt != VT_BSTR) return 0;
    CString text = BstrToAnsi(v->bstrVal);
    if (buffer && !text.IsEmpty()) std::memcpy(buffer, text.GetString(), text.GetLength() + 1);
    return text.GetLength();
}
// Changes the value but not its type: a slot of another type is left as it is, without notice.
// SetReal and SetString follow the same rule.
void CIgesProperty::SetInteger(int index, int value) {
    VARIANT* v = const_cast<VARIANT*>(ValueAt(this, index));
    if (v && v->vt == VT_INT) v->intVal = value;
}
void CIgesProperty::SetReal(int index, double value) {
    VARIANT* v = const_cast<VARIANT*>(ValueAt(this, index));
    if (v && v->vt == VT_R8) v->dblVal = value;
}
void CIgesProperty::SetString(int index, LPCSTR text, int length) {
    VARIANT* v = const_cast<VARIANT*>(ValueAt(this, index));
    if (!v || v->vt != VT_BSTR || !text || length <= 0) return;
    // The length is an upper limit, and a terminator found earlier ends the text: "AB" with length
    // 10 stores two characters. The new string is made before the old one is freed.
    BSTR b = AnsiToBstr(text, static_cast<int>(strnlen(text, static_cast<size_t>(length))));
    SysFreeString(v->bstrVal);
    v->bstrVal = b;
}

// ---- 408 singular subfigure instance --------------------------------------------------------------

CIgesSingularSubfigureInstanceImpl::CIgesSingularSubfigureInstanceImpl() : CIgesEntityImpl(408) {
    SetPublic(new CIgesSingularSubfigureInstance(this));
    SetForm(0);
    m_wDEMask = 0xCFFD;
    m_nEntityUse = 0;
}

CIgesSingularSubfigureInstanceImpl::~CIgesSingularSubfigureInstanceImpl() {
    CIgesSingularSubfigureInstanceImpl::ReleaseReferences();
}

void CIgesSingularSubfigureInstanceImpl::ReleaseReferences() {
    Assign(m_pDefinition, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesSingularSubfigureInstanceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    // The definition is child 0 whatever the form. An unset definition is passed to YieldChild as
    // well, so index 0 does not reach the base class.
    if (index == 0) return YieldChild(m_pDefinition, child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesSingularSubfigureInstanceImpl::GetParameter(VARIANT& v) {
    // Parameter 1 is the definition, 2 to 4 the translation and 5 the scale. SetParameter repeats
    // the same list, so a change of order has to be made in both.
    GetFields(v, {FPtr(m_pDefinition), FReal(m_translation.x), FReal(m_translation.y), FReal(m_translation.z),
                  FReal(m_dScale)});
}

bool CIgesSingularSubfigureInstanceImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 1) return TakePointerAlways(v, m_pDefinition);
    return SetFields(v, {FPtr(m_pDefinition), FReal(m_translation.x), FReal(m_translation.y),
                         FReal(m_translation.z), FReal(m_dScale)});
}

CIgesSingularSubfigureInstance::CIgesSingularSubfigureInstance(CIgesSingularSubfigureInstanceImpl* impl)
    : CIgesEntity(impl) {}
void CIgesSingularSubfigureInstance::SetDefinition(CIgesEntity* definition) {
    // Set through Assign, the same call that releases it in ReleaseReferences, so that the
    // reference taken and the one given back match.
    CIgesEntityImpl::Assign(I(this)->m_pDefinition, CIgesEntityImpl::Of(definition));
}
CIgesEntity* CIgesSingularSubfigureInstance::GetDefinition() const {
    return PublicOf(I(this)->m_pDefinition);
}
void CIgesSingularSubfigureInstance::SetTranslation(const CIgesTriple& t) {
    I(this)->m_translation = t;
}
CIgesTriple CIgesSingularSubfigureInstance::GetTranslation() const {
    return I(this)->m_translation;
}
void CIgesSingularSubfigureInstance::SetScale(double scale) {
    I(this)->m_dScale = scale;
}
double CIgesSingularSubfigureInstance::GetScale() const {
    return I(this)->m_dScale;
}

// ---- 410 view -------------------------------------------------------------------------------------

CIgesViewImpl::CIgesViewImpl() : CIgesEntityImpl(410) {
    SetPublic(new CIgesView(this));
    SetForm(0);
    m_wDEMask = 0x8CA1;
    m_nEntityUse = 1;
}

CIgesViewImpl::~CIgesViewImpl() {
    CIgesViewImpl::ReleaseReferences();
}

// Unlinks the view from the instances that list it and then gives up its planes. Without the first
// step an instance would keep a pointer to a destroyed view.
void CIgesViewImpl::ReleaseReferences() {
    // The instances that list this view let go of it.
    CArray<CIgesEntityImpl*> instances;
    // The instances are collected in a separate list first because RemoveView calls back into
    // DropBackPointer, which changes m_backPointers and would upset a loop over it.
    for (INT_PTR i = 0; i < m_backPointers.GetSize(); ++i)
        if (m_backPointers[i] && m_backPointers[i]->m_nType == 402) instances.Add(m_backPointers[i]);
    for (INT_PTR i = 0; i < instances.GetSize(); ++i) {
        // The cast relies on the test for type 402 made while collecting.
        auto* instance = static_cast<CIgesAssociativityInstanceImpl*>(instances[i]);
        // The view is already off the instance's list here, so if the instance is deleted its own
        // clean-up does not call back into this view.
        if (instance->RemoveView(this)) DeleteIfOrphan(instance);
    }
    // The loop variable is a reference to the pointer, so Assign clears the slot in the array and
    // not a copy.
    for (CIgesEntityImpl*& plane : m_planes)
        Assign(plane, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesViewImpl::GetChild(int index, CIgesEntityImpl*& child) {
    // All six plane positions count as children, set or not, so indices 0 to 5 do not reach the
    // base class.
    if (index >= 0 && index < 6) return YieldChild(m_planes[index], child);
    return CIgesEntityImpl::GetChild(index, child);
}

// The field lists are macros so that reading and writing share one order, which is the order of
// the parameters. Here 1 is the number, 2 the scale and 3 to 8 the six planes.
#define GX_IGES_VIEW0_FIELDS                                                                                \
    {FInt(m_nViewNumber), FReal(m_dScale),   FPtr(m_planes[0]), FPtr(m_planes[1]),                         \
     FPtr(m_planes[2]),   FPtr(m_planes[3]), FPtr(m_planes[4]), FPtr(m_planes[5])}
// Twenty-two parameters: after number and scale come four triples at 3 to 14, the plane distance
// at 15, the window at 16 to 19, depth clipping at 20, and the back and front planes at 21 and 22.
#define GX_IGES_VIEW1_FIELDS                                                                                \
    {FInt(m_nViewNumber),  FReal(m_dScale),      FReal(m_normal.x),      FReal(m_normal.y),                \
     FReal(m_normal.z),    FReal(m_reference.x), FReal(m_reference.y),   FReal(m_reference.z),             \
     FReal(m_centre.x),    FReal(m_centre.y),    FReal(m_centre.z),      FReal(m_up.x),                    \
     FReal(m_up.y),        FReal(m_up.z),        FReal(m_dPlaneDistance), FReal(m_window[0]),              \
     FReal(m_window[1]),   FReal(m_window[2]),   FReal(m_window[3]),     FInt(m_nDepthClipping),           \
     FReal(m_dBack),       FReal(m_dFront)}

void CIgesViewImpl::GetParameter(VARIANT& v) {
    // Form 0 describes the view by its planes, any other form by the projection data. Number and
    // scale are shared; values belonging to the other form are kept in memory but not written.
    if (m_nForm == 0)
        GetFields(v, GX_IGES_VIEW0_FIELDS);
    else
        GetFields(v, GX_IGES_VIEW1_FIELDS);
}

bool CIgesViewImpl::SetParameter(const VARIANT& v) {
    if (m_nForm != 0) return SetFields(v, GX_IGES_VIEW1_FIELDS);
    // Parameters 3 to 8 fill planes 0 to 5 outside the field list. The planes stay in that list so
    // that it matches the one used for writing.
    if (m_nIndex >= 3 && m_nIndex <= 8) return TakePointerAlways(v, m_planes[m_nIndex - 3]);
    return SetFields(v, GX_IGES_VIEW0_FIELDS);
}

#undef GX_IGES_VIEW0_FIELDS
#undef GX_IGES_VIEW1_FIELDS

CIgesView::CIgesView(CIgesViewImpl* impl) : CIgesEntity(impl) {}
void CIgesView::SetViewNumber(int number) {
    I(this)->m_nViewNumber = number;
}
int CIgesView::GetViewNumber() const {
    return I(this)->m_nViewNumber;
}
void CIgesView::SetScale(double scale) {
    I(this)->m_dScale = scale;
}
double CIgesView::GetScale() const {
    return I(this)->m_dScale;
}
// Puts a new plane in the slot, replacing and releasing the one there, so a pointer to the earlier
// plane should not be used afterwards. If no plane can be made, the slot ends up empty and null is
// returned.
CIgesPlane* CIgesView::CreatePlane(int index) {
    if (index < 0 || index > 5) ThrowInvalidArgument();
    CIgesViewImpl* self = I(this);
    CIgesEntityImpl* plane = self->MakeEntity(108);
    CIgesEntityImpl::Assign(self->m_planes[index], plane);
    return plane ? static_cast<CIgesPlane*>(plane->GetEntity()) : nullptr;
}
CIgesPlane* CIgesView::GetPlane(int index) const {
    // The number of slots is fixed, so an index above 5 throws here, unlike in the list accessors,
    // which answer null past the end.
    if (index < 0 || index > 5) ThrowInvalidArgument();
    // Only a plane entity is answered, whatever a file's pointer resolved to.
    const CIgesEntityImpl* plane = I(this)->m_planes[index];
    return plane && plane->m_nType == 108 ? static_cast<CIgesPlane*>(plane->GetEntity()) : nullptr;
}
// This and the projection setters below store their values whatever the form, and do not change
// it. They are written out when the form is not 0.
void CIgesView::SetViewPlaneNormal(const CIgesTriple& v) {
    I(this)->m_normal = v;
}
CIgesTriple CIgesView::GetViewPlaneNormal() const {
    return I(this)->m_normal;
}
void CIgesView::SetViewReferencePoint(const CIgesTriple& v) {
    I(this)->m_reference = v;
}
CIgesTriple CIgesView::GetViewReferencePoint() const {
    return I(this)->m_reference;
}
void CIgesView::SetCentreOfProjection(const CIgesTriple& v) {
    I(this)->m_centre = v;
}
CIgesTriple CIgesView::GetCentreOfProjection() const {
    return I(this)->m_centre;
}
void CIgesView::SetViewUpVector(const CIgesTriple& v) {
    I(this)->m_up = v;
}
CIgesTriple CIgesView::GetViewUpVector() const {
    return I(this)->m_up;
}
void CIgesView::SetViewPlaneDistance(double d) {
    I(this)->m_dPlaneDistance = d;
}
double CIgesView::GetViewPlaneDistance() const {
    return I(this)->m_dPlaneDistance;
}
void CIgesView::SetClippingWindow(double left, double right, double bottom, double top) {
    // The array order left, right, bottom, top is also the parameter order 16 to 19, so it must
    // agree with the field list and with GetClippingWindow.
    double* w = I(this)->m_window;
    w[0] = left;
    w[1] = right;
    w[2] = bottom;
    w[3] = top;
}
void CIgesView::GetClippingWindow(double& left, double& right, double& bottom, double& top) const {
    const double* w = I(this)->m_window;
    left = w[0];
    right = w[1];
    bottom = w[2];
    top = w[3];
}
void CIgesView::SetDepthClipping(int flag) {
    // The flag is stored as given, without a range check, and is written as parameter 20 when the
    // form is not 0.
    I(this)->m_nDepthClipping = flag;
}
int CIgesView::GetDepthClipping() const {
    return I(this)->m_nDepthClipping;
}
// Back comes before front, as in parameters 21 and 22. The two are not compared or swapped.
void CIgesView::SetDepthPlanes(double back, double front) {
    I(this)->m_dBack = back;
    I(this)->m_dFront = front;
}
void CIgesView::GetDepthPlanes(double& back, double& front) const {
    back = I(this)->m_dBack;
    front = I(this)->m_dFront;
}

} // namespace IgesLib
