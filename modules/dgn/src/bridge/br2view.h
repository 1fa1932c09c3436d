// The open views of a model's first view group as named VIEW records, one of them as the active
// viewport "*ACTIVE".
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <string>

class BR2ADWrapper;

class BR2View {
public:
    // One open view.
    struct Entry {
        int32_t number = 0;
        Dgn8::Point3D centre;         // world: origin + 0.5 inverse(R) (dx, dy, 0)
        Dgn8::Point3D origin;         // world
        double dx = 0, dy = 0;        // extent
        Dgn8::Vector3D direction;     // world viewing direction: inverse(R) (0, 0, 1)
        double viewCentre[2] = {0, 0}; // the centre in the view's own coordinates (DXF's DCS)
        double lowerLeft[2] = {0, 0}; // screen window normalised to the open views' window
        double upperRight[2] = {1, 1};
        std::string name; // the group's name, "Default" without one
        Entry* next = nullptr;
    };

    explicit BR2View(BR2ADWrapper* wrapper) : m_wrapper(wrapper) {}
    ~BR2View() { FreeViews(); }
    BR2View(const BR2View&) = delete;
    BR2View& operator=(const BR2View&) = delete;

    // Writes the VIEW records and the active viewport: 1359 without wrapper or database, 87 without
    // model, 8 when the model gives no view group collection, else 0.
    Dgn8::Error ConvertViews(Dgn8::IDPModel* model);
    void FreeViews();

    // The entries, newest first.
    const Entry* Entries() const { return m_head; }
    // The entry that became the active viewport (the lowest-numbered one), or null.
    const Entry* ActiveEntry() const;

private:
    // Adds the view's entry at the head; a view of zero or non-finite extent adds none. 8 without memory.
    Dgn8::Error AddViewEntry(const char* groupName, Dgn8::IDPView* view);
    Dgn8::Error WriteActiveViewport();
    Dgn8::Error WriteNamedViews();

    BR2ADWrapper* m_wrapper;
    Entry* m_head = nullptr;
    uint16_t m_left = 65535, m_top = 65535, m_right = 0, m_bottom = 0;
};
