// The SDK's notify scope classes, compiled into every module that edits a drawing: notify arguments
// (a host record, a number, a text, a heap block or a matrix as a VARIANT), the scope of a notify
// record, and the render-scene refresh that ends an edit.
#pragma once

#include "coredb/notify.h"

// A heap block (DBAPINew) to pass as a notify argument: CDbnfGraphicVariant copies its bytes.
struct DbnfHeapBlock {
    const void* block;
};

// A notify argument: a VT_UI4 VARIANT holding the 32-bit handle of a host record (HostHandleToI4) or a
// number; a null pointer gives an empty VARIANT. A counted one holds one notify reference on its
// graphic while it lives. The object starts with its VARIANT, so its address serves as a VARIANT*.
class CDbnfGraphicVariant : public tagVARIANT {
public:
    // Where the two diagnostics are traced from.
    static constexpr const char* kTraceSource = "dbnfapi";
    static constexpr int kCosmeticTraceLine = 257;
    static constexpr int kCountTraceLine = 451;

    CDbnfGraphicVariant() { ::VariantInit(this); }
    // Any record, uncounted.
    explicit CDbnfGraphicVariant(const void* pointer) { Set(pointer); }
    explicit CDbnfGraphicVariant(DrawingStruct* drawing) { Set(drawing); }
    // A text, uncounted: a BSTR of the narrow text in the system code page (null: a null BSTR, "": an
    // empty one).
    explicit CDbnfGraphicVariant(const char* text) {
        ::VariantInit(this);
        vt = VT_BSTR;
        bstrVal = nullptr;
        if (!text) return;
        const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0); // with the NUL
        bstrVal = ::SysAllocStringLen(nullptr, UINT(n > 1 ? n - 1 : 0));
        if (bstrVal && n > 1) ::MultiByteToWideChar(CP_ACP, 0, text, -1, bstrVal, n);
    }
    // A heap block, uncounted: VT_ARRAY|VT_UI1 with a copy of its DBAPIGetSize bytes (lower bound 0);
    // a null block stays VT_EMPTY.
    explicit CDbnfGraphicVariant(DbnfHeapBlock heap) {
        ::VariantInit(this);
        if (!heap.block) return;
        const size_t size = DBAPIGetSize(heap.block);
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
        if (!array) return;
        void* data = nullptr;
        if (FAILED(::SafeArrayAccessData(array, &data))) {
            ::SafeArrayDestroy(array);
            return;
        }
        if (size) std::memcpy(data, heap.block, size);
        ::SafeArrayUnaccessData(array);
        vt = VT_ARRAY | VT_UI1;
        parray = array;
    }
    // A number, uncounted.
    explicit CDbnfGraphicVariant(ULONG number) {
        ::VariantInit(this);
        vt = VT_UI4;
        ulVal = number;
    }
    // A graphic, counted unless asked otherwise.
    explicit CDbnfGraphicVariant(GraphicStruct* graphic, int counted = 1) {
        Set(graphic);
        if (!graphic || !counted) return;
        if (g_bKVDebugEnable && (GraphicRecFlags(graphic) & 0x80))
            KVDebugLine(kTraceSource, kCosmeticTraceLine, "Cosmetic graphic shouldn't be passed into notify");
        GraphicRecSetNotifyCount(graphic, WORD(GraphicRecNotifyCount(graphic) + 1));
        m_counted = 1;
    }
    ~CDbnfGraphicVariant() {
        // The handle resolves to null once the graphic is disposed: nothing left to release then.
        if (m_counted && vt == VT_UI4) {
            if (auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(INT32(ulVal)))) {
                const WORD count = GraphicRecNotifyCount(graphic);
                if (count == 0) {
                    if (g_bKVDebugEnable) KVDebugLine(kTraceSource, kCountTraceLine, "Wrong DBNF referecence count");
                } else {
                    GraphicRecSetNotifyCount(graphic, WORD(count - 1));
                }
            }
        }
        ::VariantClear(this);
    }
    CDbnfGraphicVariant(const CDbnfGraphicVariant&) = delete;
    CDbnfGraphicVariant& operator=(const CDbnfGraphicVariant&) = delete;

    // The record held (null for none, a number, a text, a block or a disposed record).
    void* Pointer() const { return vt == VT_UI4 ? I4ToHostHandle(INT32(ulVal)) : nullptr; }
    GraphicStruct* GetGraphic() const { return static_cast<GraphicStruct*>(Pointer()); }
    int IsCounted() const { return m_counted; }

private:
    void Set(const void* pointer) {
        ::VariantInit(this);
        if (!pointer) return;
        vt = VT_UI4;
        ulVal = ULONG(HostHandleToI4(pointer));
    }
    int m_counted = 0;
};

// A matrix as a notify argument: VT_ARRAY|VT_R8 of its 16 values (the identity for null).
class CDbnfMatrixVariant : public tagVARIANT {
public:
    explicit CDbnfMatrixVariant(const MatrixStruct* matrix) {
        ::VariantInit(this);
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_R8, 0, 16);
        if (!array) return;
        double* data = nullptr;
        if (FAILED(::SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
            ::SafeArrayDestroy(array);
            return;
        }
        for (int i = 0; i < 16; ++i)
            data[i] = matrix ? MatrixGetElement(matrix, i / 4, i % 4) : (i % 5 == 0 ? 1.0 : 0.0);
        ::SafeArrayUnaccessData(array);
        vt = VT_ARRAY | VT_R8;
        parray = array;
    }
    ~CDbnfMatrixVariant() { ::VariantClear(this); }
    CDbnfMatrixVariant(const CDbnfMatrixVariant&) = delete;
    CDbnfMatrixVariant& operator=(const CDbnfMatrixVariant&) = delete;
};

// The scope of a notify record opened with kvNotifyEngineStartNotifyRecord (appapi.h): closed on
// every exit, exceptions included. A null drawing is passed on all the same (the engine records
// nothing for it).
class CDbnfNotifyRecord {
public:
    explicit CDbnfNotifyRecord(DrawingStruct* drawing, void* name = nullptr, int operation = 0) : m_drawing(drawing) {
        kvNotifyEngineStartNotifyRecord(drawing, name, operation);
    }
    ~CDbnfNotifyRecord() { kvNotifyEngineEndNotifyRecord(m_drawing); }
    CDbnfNotifyRecord(const CDbnfNotifyRecord&) = delete;
    CDbnfNotifyRecord& operator=(const CDbnfNotifyRecord&) = delete;
    DrawingStruct* Drawing() const { return m_drawing; }

private:
    DrawingStruct* m_drawing;
};

// The scope of a notify record on a drawing (or another notified object) opened with
// NotifyEngineOpenNotifyRecord. Set the close argument, the lock flag (the record was locked with
// NotifyEngineLockNotifyRecord) or freeze with Freeze before the scope ends; leaving unlocks, closes
// and thaws, in that order. The record's own address is a VARIANT* naming the drawing.
class CDbnfDrawingNotifyRecord {
public:
    // `object`: the drawing, or another notified object such as one of its tables.
    CDbnfDrawingNotifyRecord(const void* object, const VARIANT* argument) : m_drawing(object) {
        NotifyEngineOpenNotifyRecord(EngineDrawing(), argument);
    }
    ~CDbnfDrawingNotifyRecord() {
        DrawingStruct* drawing = EngineDrawing();
        if (m_lock) NotifyEngineLockNotifyRecord(drawing, 0);
        NotifyEngineCloseNotifyRecord(drawing, m_close);
        if (m_freeze) NotifyEngineFreezeDbNotify(drawing, 0, 0);
    }
    CDbnfDrawingNotifyRecord(const CDbnfDrawingNotifyRecord&) = delete;
    CDbnfDrawingNotifyRecord& operator=(const CDbnfDrawingNotifyRecord&) = delete;

    // Freezes (non-zero) or thaws the drawing's notifications; the current value calls nothing.
    void Freeze(int value) {
        if (value != m_freeze) NotifyEngineFreezeDbNotify(EngineDrawing(), value, 0);
        m_freeze = value;
    }

    CDbnfGraphicVariant m_drawing;
    int m_close = 0;
    int m_lock = 0;
    int m_freeze = 0;

private:
    DrawingStruct* EngineDrawing() const { return static_cast<DrawingStruct*>(m_drawing.Pointer()); }
};

// Tells the renderer to take the scenes' changes into account when the scope ends.
class CRenderSceneUpdate {
public:
    CRenderSceneUpdate() = default;
    ~CRenderSceneUpdate() { RenderSceneUpdateChanges(); }
    CRenderSceneUpdate(const CRenderSceneUpdate&) = delete;
    CRenderSceneUpdate& operator=(const CRenderSceneUpdate&) = delete;
};
