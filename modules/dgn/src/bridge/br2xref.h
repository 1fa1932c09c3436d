// Reference attachments (type 100): one external-reference block per attachment number, naming the
// attached file, and an INSERT of it placed like the attachment for every reference element.
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <unordered_map>

class BR2ADWrapper;
class BR2Tuner;

class BR2XRef {
public:
    static constexpr size_t kPathBytes = 1024;

    BR2XRef(BR2ADWrapper& wrapper, BR2Tuner* tuner) : m_wrapper(wrapper), m_tuner(tuner) {}

    // Writes the attachment's block the first time its number is met, then the INSERT: 87 for a
    // null element, 0x80004002 without the reference facet, 13 without a file name, the toolkit's
    // failure when the block cannot be made (no INSERT then), else the code of adding the INSERT.
    Dgn8::Error ConvertReference(Dgn8::IDPElement* element);
    // The block of the attachment number: 0, or 1168 and the null handle.
    Dgn8::Error FindXRef(int32_t number, TkHandle* handle) const;
    // Keeps the block of the attachment number (the first one kept answers); 8 without memory.
    Dgn8::Error AddXRef(int32_t number, const TkHandle& handle);
    size_t Count() const { return m_blocks.size(); }
    void Clear() { m_blocks.clear(); }

private:
    // Makes the external-reference block of the attachment.
    Dgn8::Error MakeBlock(Dgn8::IDPElement* element, Dgn8::IDPReferenceElement2* reference, TkHandle* block);

    BR2ADWrapper& m_wrapper;
    BR2Tuner* m_tuner;
    std::unordered_map<int32_t, TkHandle> m_blocks;
};
