// The public side of every IGES entity: directory-entry attributes, colour, matrix and the
// back-pointer and property lists that IGES attaches to any entity.
#pragma once

#include "igeslib/igesobject.h"

namespace IgesLib {

class CIgesEntityImpl;

class CIgesEntity : public CIgesObject {
public:
    int GetType() const;
    int GetForm() const;
    void SetForm(int form);

    // Packed RGB: red in bits 0-7, green 8-15, blue 16-23.
    int GetColor() const;
    void SetColor(int color);

    CIgesMatrix GetMatrix() const;
    void SetMatrix(const CIgesMatrix& matrix);

    // 0 to 5 a pattern number, else a line-font key of the database; a line-font definition answers
    // its own key.
    int GetLineFont() const;
    void SetLineFont(int lineFont);
    int GetLineWeight() const;
    void SetLineWeight(int weight);
    int GetLevel() const;
    void SetLevel(int level);
    int GetView() const;
    void SetView(int view);

    // Whether the entity holds a number that is not finite: a real of its data that was past the
    // range of a double in the file it was read from, or an element of its matrix.
    bool HoldsNonFinite() const;
    // Whether it, or an entity that its data references (directly or through others), holds one.
    bool ReachesNonFinite() const;

    // How many references of other entities' data name this one (each slot of a list counts; group
    // memberships count, back pointers and being a table entry do not).
    int GetReferrerCount() const;

    void SetIndependent();
    void SetPhysicallyDependent();
    bool IsPhysicallyDependent() const;

    // Back pointers: 212 makes a general note, 402 an associativity instance, anything else null.
    CIgesEntity* AddAssociativity(int type);
    int GetAssociativityCount() const;
    CIgesEntity* GetAssociativity(int index) const;
    // Only for types 212, 312 and 402; null otherwise.
    CIgesEntity* FindAssociativity(int type, int form) const;

    // Properties: 406 only.
    CIgesEntity* AddProperty(int type);
    int GetPropertyCount() const;
    CIgesEntity* GetProperty(int index) const;
    // Only for types 322 and 406; null otherwise.
    CIgesEntity* FindProperty(int type, int form) const;

protected:
    friend class CIgesEntityImpl;
    explicit CIgesEntity(CIgesEntityImpl* impl);
};

} // namespace IgesLib
