#include "bridge/br2tagmanager.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"

using Dgn8::Error;
using Dgn8::Ref;

BR2TagManager::BR2TagManager(BR2ADWrapper& wrapper) : m_wrapper(wrapper) {}

BR2TagManager::~BR2TagManager() {
    ClearTags();
}

Error BR2TagManager::AddTag(Dgn8::IDPElement* tag) {
    if (!tag || !GetTagTarget(tag, nullptr)) return BR2_ERROR(br2::kInvalidParameter);
    tag->AddRef();
    m_tags.push_back(tag);
    return BR2_ERROR(br2::kSuccess);
}

Error BR2TagManager::AddInsertRecord(uint64_t id, const TkHandle& block, const TkHandle& insert,
                                     TkEntityList* entities, const Dgn8::Matrix3D& parentRotation,
                                     const Dgn8::Point3D& parentOrigin) {
    m_firstRecord.emplace(id, m_records.size());
    m_records.push_back(BR2InsertRecord{id, block, insert, entities, parentRotation, parentOrigin});
    return BR2_ERROR(br2::kSuccess);
}

Error BR2TagManager::GetTag(size_t index, Dgn8::IDPElement** tag) const {
    if (!tag) return BR2_ERROR(br2::kInvalidParameter);
    if (index >= m_tags.size()) return BR2_ERROR(br2::kInvalidIndex);
    m_tags[index]->AddRef();
    *tag = m_tags[index];
    return BR2_ERROR(br2::kSuccess);
}

Error BR2TagManager::FindInsertForTag(size_t index, BR2InsertRecord* record) const {
    if (!record) return BR2_ERROR(br2::kInvalidParameter);
    if (index >= m_tags.size()) return BR2_ERROR(br2::kInvalidIndex);
    Dgn8::IDPElement* raw = nullptr;
    GetTagTarget(m_tags[index], &raw);
    if (!raw) return BR2_ERROR(br2::kNotFound);
    Ref<Dgn8::IDPElement> target(raw);
    const auto found = m_firstRecord.find(target->GetId());
    if (found == m_firstRecord.end()) return BR2_ERROR(br2::kNotFound);
    *record = m_records[found->second];
    return BR2_ERROR(br2::kSuccess);
}

bool BR2TagManager::GetTagTarget(Dgn8::IDPElement* tag, Dgn8::IDPElement** target) const {
    if (target) *target = nullptr;
    if (!tag) return false;
    Ref<Dgn8::IDPAttribute> attribute(Dgn8::Query<Dgn8::IDPAttribute>(tag));
    if (!attribute) return false;
    Dgn8::IDPElementRef* rawRef = nullptr;
    if (attribute->GetTarget(&rawRef) != br2::kSuccess || !rawRef) return false;
    Ref<Dgn8::IDPElementRef> reference(rawRef);
    Dgn8::IDPModel* rawModel = nullptr;
    if (tag->GetModel(&rawModel) != br2::kSuccess || !rawModel) return false;
    Ref<Dgn8::IDPModel> model(rawModel);
    Dgn8::IDPElement* rawTarget = nullptr;
    if (model->GetElementById(reference->GetId(), &rawTarget) != br2::kSuccess || !rawTarget) return false;
    Ref<Dgn8::IDPElement> found(rawTarget);
    const bool forms = m_wrapper.IsBlockElementType(found->GetType());
    if (target) *target = found.Share();
    return forms;
}

void BR2TagManager::ClearTags() {
    m_records.clear();
    m_firstRecord.clear();
    for (Dgn8::IDPElement* tag : m_tags)
        tag->Release();
    m_tags.clear();
}
