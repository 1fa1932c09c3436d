// The Blocks collection (the drawing's block table) and its Block entries: named groups of graphics
// that inserts place, and external references that take their graphics from another drawing file.
#pragma once

#include "dwgtables.h"

class CBlockObject;

class CBlocksObject : public CGXRoot,
                      public IDispatchImpl<Blocks, &IID_Blocks, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_Blocks>,
                      public CTableObjectImpl<IDrawing, CBlocksObject, CBlockObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CBlocksObject)
    COM_INTERFACE_ENTRY2(IDispatch, Blocks)
    COM_INTERFACE_ENTRY(Blocks)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Block)
    GX_TABLE_LOOKUP_MEMBERS(Block)
    STDMETHODIMP Add(BSTR Name, IGraphic* Graphic, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, VARIANT* CopyGraphic,
                     VARIANT* InsertBlock, VARIANT* Insert, Block** pVal) override;
    STDMETHODIMP AddXRef(BSTR Name, BSTR Path, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, Block** pVal) override;
};

class CBlockObject : public CGXRoot,
                     public IDispatchImpl<Block, &IID_Block, &LIBID_ZEMOGX, 4, 0>,
                     public ISupportErrorInfoImpl<&IID_Block>,
                     public CTableEntryObjectImpl<CBlocksObject::TableImpl, CBlockObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CBlockObject)
    COM_INTERFACE_ENTRY2(IDispatch, Block)
    COM_INTERFACE_ENTRY(Block)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP get_Anchor(IVertex** pVal) override;
    STDMETHODIMP put_Anchor(IVertex* value) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Graphics(Graphics** pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(BSTR Name, Block** pVal) override;
    STDMETHODIMP get_XRef(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_XRefPath(BSTR value) override;
    STDMETHODIMP get_XRefPath(BSTR* pVal) override;
    STDMETHODIMP AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height, VARIANT* Angle,
                                        VARIANT* Width, VARIANT* Offset, VARIANT* Justification, VARIANT* AttFlags,
                                        VARIANT* Default, VARIANT* Prompt, IGraphic** pVal) override;

private:
    // The block's table and ID (E_FAIL without error information when either is missing), and its block
    // graphic.
    HRESULT Lookup(TableStruct** table) const;
    HRESULT BlockGraphic(GraphicStruct** graphic) const;
    // The drawing that owns the block table, or null.
    DrawingStruct* HostDrawing() const;
};

// The Drawing's Blocks: over the drawing's block table.
HRESULT CreateBlocksObject(IDrawing* owner, Blocks** out);

namespace gxauto {
// Tells the application's custom interface (slot 53) that the block list changed, when `drawing` is
// the application's current drawing.
void NotifyBlocksChanged(DrawingStruct* drawing);
// Whether an insert anywhere in the drawing (in any space, or inside a block) shows the block.
bool IsBlockInUse(DrawingStruct* drawing, TableEntry block);
// A block's base point as a new Vertex object (its out value null on failure).
HRESULT BlockAnchor(TableStruct* table, TableEntry block, IVertex** out);
} // namespace gxauto
