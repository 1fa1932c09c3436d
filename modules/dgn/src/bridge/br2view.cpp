#include "bridge/br2view.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

using Dgn8::Error;

namespace {

constexpr size_t kMaxGroupName = 255;

template <class T>
struct Held {
    T* object = nullptr;
    ~Held() {
        if (object) object->Release();
    }
};

} // namespace

void BR2View::FreeViews() {
    while (m_head) {
        Entry* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

const BR2View::Entry* BR2View::ActiveEntry() const {
    const Entry* chosen = nullptr;
    for (const Entry* e = m_head; e; e = e->next)
        if (!chosen || e->number < chosen->number) chosen = e;
    return chosen;
}

Error BR2View::ConvertViews(Dgn8::IDPModel* model) {
    if (!m_wrapper || !m_wrapper->Database()) return BR2_ERROR(br2::kInternalError);
    if (!model) return BR2_ERROR(br2::kInvalidParameter);
    FreeViews();
    m_left = m_top = 65535;
    m_right = m_bottom = 0;

    Held<Dgn8::IDPViewGroup> group;
    {
        Held<Dgn8::IDPModelViews> views{Dgn8::Query<Dgn8::IDPModelViews>(model)};
        Held<Dgn8::IDPViewGroupCollection> groups;
        if (!views.object || views.object->GetViewGroups(&groups.object) != br2::kSuccess || !groups.object)
            return BR2_ERROR(br2::kNotEnoughMemory);
        groups.object->Rewind();
        if (!groups.object->IsAtEnd()) groups.object->GetCurrent(&group.object);
    }

    if (group.object) {
        Held<Dgn8::IDPString> nameObject;
        std::string name = "Default";
        if (group.object->GetName(&nameObject.object) == br2::kSuccess && nameObject.object) {
            name = nameObject.object->GetA();
            if (name.size() > kMaxGroupName) name.resize(kMaxGroupName);
        }
        const uint32_t count = group.object->GetViewCount();
        for (uint32_t i = 0; i < count; ++i) {
            Held<Dgn8::IDPView> view;
            if (group.object->GetView(i, &view.object) != br2::kSuccess || !view.object ||
                !view.object->IsOpen())
                continue;
            uint16_t left = 0, top = 0, right = 0, bottom = 0;
            view.object->GetWindow(left, top, right, bottom);
            m_left = std::min(m_left, left);
            m_top = std::min(m_top, top);
            m_right = std::max(m_right, right);
            m_bottom = std::max(m_bottom, bottom);
        }
        for (uint32_t i = 0; i < count; ++i) {
            Held<Dgn8::IDPView> view;
            if (group.object->GetView(i, &view.object) != br2::kSuccess || !view.object ||
                !view.object->IsOpen())
                continue;
            const Error code = AddViewEntry(name.c_str(), view.object);
            if (code != br2::kSuccess) return code;
        }
    }

    WriteActiveViewport();
    WriteNamedViews();
    return BR2_ERROR(br2::kSuccess);
}

Error BR2View::AddViewEntry(const char* groupName, Dgn8::IDPView* view) {
    double dx = 0, dy = 0;
    view->GetExtent(dx, dy);
    // A view without area has no aspect and shows nothing: it is left out.
    if (!std::isfinite(dx) || !std::isfinite(dy) || dx == 0 || dy == 0) return BR2_ERROR(br2::kSuccess);

    Entry* entry = new (std::nothrow) Entry;
    if (!entry) return BR2_ERROR(br2::kNotEnoughMemory);
    entry->number = view->GetNumber();
    entry->dx = dx;
    entry->dy = dy;
    entry->name = groupName;
    view->GetOrigin(entry->origin);

    Dgn8::Matrix3D rotation;
    view->GetRotation(rotation);
    Dgn8::Matrix3D inverse = rotation.Transpose();
    rotation.GetInverse(inverse); // a singular matrix keeps the transpose
    const Dgn8::Vector3D half = inverse * Dgn8::Vector3D{0.5 * dx, 0.5 * dy, 0};
    entry->centre = {entry->origin.x + half.x, entry->origin.y + half.y, entry->origin.z + half.z};
    entry->direction = inverse * Dgn8::Vector3D{0, 0, 1};
    // A VIEW record's centre is in the coordinates of its direction's arbitrary axes about the
    // target (the origin here); for a view from the top they are the world's x and y.
    Dgn8::Matrix3D axes;
    BR2ADWrapper::ArbitraryAxisMatrix(axes, entry->direction);
    const Dgn8::Vector3D c{entry->centre.x, entry->centre.y, entry->centre.z};
    entry->viewCentre[0] = axes.m[0][0] * c.x + axes.m[1][0] * c.y + axes.m[2][0] * c.z;
    entry->viewCentre[1] = axes.m[0][1] * c.x + axes.m[1][1] * c.y + axes.m[2][1] * c.z;

    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    view->GetWindow(left, top, right, bottom);
    const double width = static_cast<double>(m_right) - m_left;
    const double height = static_cast<double>(m_bottom) - m_top;
    if (width > 0 && height > 0) {
        entry->lowerLeft[0] = (left - static_cast<double>(m_left)) / width;
        entry->lowerLeft[1] = (m_bottom - static_cast<double>(bottom)) / height;
        entry->upperRight[0] = (right - static_cast<double>(m_left)) / width;
        entry->upperRight[1] = (m_bottom - static_cast<double>(top)) / height;
    }
    entry->next = m_head;
    m_head = entry;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2View::WriteActiveViewport() {
    TkDatabase* db = m_wrapper->Database();
    const long count = TkViewportCount(db);
    if (!TkRewindViewports(db)) return BR2_TOOLKIT_FAILURE();

    if (const Entry* chosen = ActiveEntry()) {
        TkTableRecord record{};
        bool read = false;
        if (count > 0) {
            read = TkNextViewport(db, &record) != 0;
            if (!read) BR2_TOOLKIT_FAILURE();
        }
        if (!read) {
            record = TkTableRecord{};
            TkViewportDefaults(db, &record);
            TkNextHandle(db, &record.handle);
        }
        std::snprintf(record.name, sizeof record.name, "%s", "*ACTIVE");
        TkViewportFields& v = record.viewport;
        v.lowerLeft[0] = v.lowerLeft[1] = 0;
        v.upperRight[0] = v.upperRight[1] = 1;
        v.center[0] = v.center[1] = 0;
        v.target[0] = chosen->centre.x;
        v.target[1] = chosen->centre.y;
        v.target[2] = chosen->centre.z;
        v.direction[0] = chosen->direction.x;
        v.direction[1] = chosen->direction.y;
        v.direction[2] = chosen->direction.z;
        v.height = chosen->dy;
        v.aspect = chosen->dx / chosen->dy;
        const int done = read ? TkReplaceViewport(db, &record) : TkAddViewport(db, &record);
        if (!done) return BR2_TOOLKIT_FAILURE();
    }

    TkTableRecord first{};
    if (!TkRewindViewports(db) || !TkNextViewport(db, &first)) return BR2_TOOLKIT_FAILURE();
    first.viewport.lowerLeft[0] = first.viewport.lowerLeft[1] = 0;
    first.viewport.upperRight[0] = first.viewport.upperRight[1] = 1;
    if (!TkReplaceViewport(db, &first)) return BR2_TOOLKIT_FAILURE();
    return BR2_ERROR(br2::kSuccess);
}

Error BR2View::WriteNamedViews() {
    TkDatabase* db = m_wrapper->Database();
    for (const Entry* e = m_head; e; e = e->next) {
        TkTableRecord record{};
        TkViewDefaults(db, &record);
        std::snprintf(record.name, sizeof record.name, "%s (%ld)", e->name.c_str(),
                      static_cast<long>(e->number) + 1);
        TkViewFields& v = record.view;
        v.center[0] = e->viewCentre[0];
        v.center[1] = e->viewCentre[1];
        v.height = e->dy;
        v.width = e->dx;
        v.direction[0] = e->direction.x;
        v.direction[1] = e->direction.y;
        v.direction[2] = e->direction.z;
        v.target[0] = v.target[1] = v.target[2] = 0;
        v.twist = 0;
        TkNextHandle(db, &record.handle);
        if (!TkAddView(db, &record)) TkClearError();
    }
    return BR2_ERROR(br2::kSuccess);
}
