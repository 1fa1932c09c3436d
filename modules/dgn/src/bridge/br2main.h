// The converter of one DGN model: builds the output wrapper, loads the model's tables into it, walks
// the model's two element lists through the dispatch by element type, and hands the toolkit
// database out (or discards it when the run fails).
#pragma once

#include "bridge/br2adwrapper.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

class BR2Tuner;

class BR2Main {
public:
    BR2Main(Dgn8::IDPModel* model, BR2Tuner* tuner);
    ~BR2Main();
    BR2Main(const BR2Main&) = delete;
    BR2Main& operator=(const BR2Main&) = delete;

    // Converts the model: 87 without an out pointer, 1359 without a database, 8 when element list
    // 1 is missing; on 0 the database is the caller's, otherwise it is closed.
    Dgn8::Error Run(TkDatabase** database);
    // Walks a list, converting each element; an element's failure goes to the tuner and the walk
    // goes on. 87 without a list, else 0.
    Dgn8::Error ConvertElementList(Dgn8::IDPElementList* list);
    // Converts one element by its type: 0 for a skipped element, 1168 for a type not converted.
    Dgn8::Error ConvertElement(Dgn8::IDPElement* element);
    // An OLE object becomes an OLE2FRAME; 50 for a cell of another kind or without data.
    Dgn8::Error ConvertSmartDataCell(Dgn8::IDPElement* element);
    // The element's entity header, and on success the element's id with the entity's handle in the
    // object map.
    Dgn8::Error ApplyConverterHeader(Dgn8::IDPElement* element, TkEntityHeader* header, TkEntityBody* body);

    BR2ADWrapper& Wrapper() { return m_wrapper; }

private:
    Dgn8::IDPModel* m_model;
    Dgn8::IDPFileObject* m_file = nullptr;
    Dgn8::IDPLevelTable* m_levelTable = nullptr;
    Dgn8::IDPLineStyleTable* m_lineStyleTable = nullptr;
    Dgn8::IDPDimStyleTable* m_dimStyleTable = nullptr;
    Dgn8::IDPTextStyleTable* m_textStyleTable = nullptr;
    Dgn8::IDPFontsTable* m_fontsTable = nullptr;
    Dgn8::IDPSharedCellList* m_sharedCells = nullptr;
    BR2ADWrapper m_wrapper;
    BR2ObjectMap& m_objectMap;
    TkDatabase* m_database;
    BR2Tuner* m_tuner;
};
