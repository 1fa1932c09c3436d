// DGN tags whose target becomes a block, and the INSERTs written for DGN elements: the two halves
// of an attribute, kept during the element walk and joined by the post pass, which looks up the
// INSERT of each kept tag's target.
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class BR2ADWrapper;

// An INSERT written for a DGN element: the element's id, the block, the INSERT and the list (the
// parent block's) that received it, with the parent block's world placement (the INSERT's
// coordinates are the parent's).
struct BR2InsertRecord {
    uint64_t id = 0;
    TkHandle block{};
    TkHandle insert{};
    TkEntityList* entities = nullptr;
    Dgn8::Matrix3D parentRotation;
    Dgn8::Point3D parentOrigin;
};

class BR2TagManager {
public:
    explicit BR2TagManager(BR2ADWrapper& wrapper);
    ~BR2TagManager();
    BR2TagManager(const BR2TagManager&) = delete;
    BR2TagManager& operator=(const BR2TagManager&) = delete;

    // Keeps the tag (referenced) when its target forms a block: 0; 87 for null or another target.
    Dgn8::Error AddTag(Dgn8::IDPElement* tag);
    Dgn8::Error AddInsertRecord(uint64_t id, const TkHandle& block, const TkHandle& insert,
                                TkEntityList* entities, const Dgn8::Matrix3D& parentRotation = Dgn8::Matrix3D(),
                                const Dgn8::Point3D& parentOrigin = Dgn8::Point3D());
    size_t GetTagCount() const { return m_tags.size(); }
    size_t GetInsertRecordCount() const { return m_records.size(); }
    // The kept tag at `index`, referenced for the caller: 0; 87 for a null out pointer, 1413 for an
    // index not below the count.
    Dgn8::Error GetTag(size_t index, Dgn8::IDPElement** tag) const;
    // The first record of the target of the tag at `index`: 0; 1168 when the tag has no target or
    // the target no record (out unchanged); 87 and 1413 as GetTag.
    Dgn8::Error FindInsertForTag(size_t index, BR2InsertRecord* record) const;
    // Whether the tag's target exists and forms a block; the target (referenced) when asked for.
    bool GetTagTarget(Dgn8::IDPElement* tag, Dgn8::IDPElement** target) const;
    // Forgets the records and releases the kept tags.
    void ClearTags();

private:
    BR2ADWrapper& m_wrapper;
    std::vector<Dgn8::IDPElement*> m_tags;
    std::vector<BR2InsertRecord> m_records;
    std::unordered_map<uint64_t, size_t> m_firstRecord; // element id -> its first record
};
