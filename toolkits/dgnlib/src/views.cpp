// View groups of a model and their views, over the entries a built design holds.
#include "dgnlib/design.h"
#include "dgnlib/ledger.h"
#include "lists.h"

namespace Dgn8 {

const Iid IDPView::m_iid{0x00000340};
const Iid IDPViewGroup::m_iid{0x00000341};
const Iid IDPViewGroupCollection::m_iid{0x00000342};
const Iid IDPModelViews::m_iid{0x00000343};

namespace {

detail::LedgerKind g_viewKind("IDPView");
detail::LedgerKind g_viewGroupKind("IDPViewGroup");
detail::LedgerKind g_viewGroupsKind("IDPViewGroupCollection");

class ViewImpl final : public detail::Object<IDPView> {
public:
    ViewImpl(IDPUnknown* holder, const ViewEntry& entry)
        : Object(g_viewKind), m_holder(Query<IDPUnknown>(holder)), m_entry(entry) {}

    int IsOpen() override { return m_entry.open ? 1 : 0; }
    void GetWindow(uint16_t& left, uint16_t& top, uint16_t& right, uint16_t& bottom) override {
        left = m_entry.left;
        top = m_entry.top;
        right = m_entry.right;
        bottom = m_entry.bottom;
    }
    int32_t GetNumber() override { return m_entry.number; }
    void GetRotation(Matrix3D& rotation) override { rotation = m_entry.rotation; }
    void GetOrigin(Point3D& origin) override { origin = m_entry.origin; }
    void GetExtent(double& dx, double& dy) override {
        dx = m_entry.dx;
        dy = m_entry.dy;
    }

private:
    Ref<IDPUnknown> m_holder;
    const ViewEntry& m_entry;
};

class ViewGroupImpl final : public detail::Object<IDPViewGroup> {
public:
    ViewGroupImpl(IDPUnknown* holder, const ViewGroupEntry& entry)
        : Object(g_viewGroupKind), m_holder(Query<IDPUnknown>(holder)), m_entry(entry) {}

    Error GetName(IDPString** name) override {
        *name = m_entry.hasName ? IDPString::CreateA(m_entry.name.c_str()) : nullptr;
        return *name ? Error() : DGN_ERROR(1168);
    }
    uint32_t GetViewCount() override { return static_cast<uint32_t>(m_entry.views.size()); }
    Error GetView(uint32_t index, IDPView** view) override {
        if (index >= m_entry.views.size()) {
            *view = nullptr;
            return DGN_ERROR(87);
        }
        *view = new ViewImpl(m_holder.Get(), m_entry.views[index]);
        return Error();
    }

private:
    Ref<IDPUnknown> m_holder;
    const ViewGroupEntry& m_entry;
};

class ViewGroupCollection final : public detail::Object<IDPViewGroupCollection> {
public:
    ViewGroupCollection(IDPUnknown* holder, const std::vector<ViewGroupEntry>& groups)
        : Object(g_viewGroupsKind), m_holder(Query<IDPUnknown>(holder)), m_groups(groups) {}

    void Rewind() override { m_position = 0; }
    int IsAtEnd() override { return m_position >= m_groups.size() ? 1 : 0; }
    Error GetCurrent(IDPViewGroup** group) override {
        if (m_position >= m_groups.size()) {
            *group = nullptr;
            return DGN_ERROR(1168);
        }
        *group = new ViewGroupImpl(m_holder.Get(), m_groups[m_position]);
        return Error();
    }
    void Next() override {
        if (m_position < m_groups.size()) ++m_position;
    }

private:
    Ref<IDPUnknown> m_holder;
    const std::vector<ViewGroupEntry>& m_groups;
    size_t m_position = 0;
};

} // namespace

IDPViewGroupCollection* MakeViewGroupCollection(IDPUnknown* holder,
                                                const std::vector<ViewGroupEntry>& groups) {
    return new ViewGroupCollection(holder, groups);
}

} // namespace Dgn8
