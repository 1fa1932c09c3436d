// Window, a window of the host by its handle (caption, position, size, visibility, active state
// through the window functions), and Windows, the Application's collection, whose members all report
// Unimplemented. No member hands out a Window: WindowObjectFromHost makes or finds one for a handle.
#pragma once

#include "gxmodule.h"

class CApplicationObject;

class CWindowObject : public CGXRoot,
                      public IDispatchImpl<Window, &IID_Window, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_Window> {
public:
    BEGIN_COM_MAP(CWindowObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(Window)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Stores the Application and the handle, and enters the handle into the Application's window map.
    HRESULT Bind(CApplicationObject* application, HWND window);
    // The Application goes first: the object stays, without it.
    void Unbind() { m_application = nullptr; }
    // Leaves the Application's map.
    void FinalRelease();

    STDMETHODIMP get_Active(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Caption(BSTR* pVal) override;
    STDMETHODIMP put_Caption(BSTR value) override;
    STDMETHODIMP get_DisplayRulers(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayRulers(ZEMO_BOOL value) override;
    STDMETHODIMP get_DisplayScrollBars(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayScrollBars(ZEMO_BOOL value) override;
    STDMETHODIMP get_Height(DOUBLE* pVal) override;
    STDMETHODIMP put_Height(DOUBLE value) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_Left(DOUBLE* pVal) override;
    STDMETHODIMP put_Left(DOUBLE value) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Top(DOUBLE* pVal) override;
    STDMETHODIMP put_Top(DOUBLE value) override;
    STDMETHODIMP get_Type(ZemoWindowType* pVal) override;
    STDMETHODIMP get_UsableHeight(DOUBLE* pVal) override;
    STDMETHODIMP get_UsableWidth(DOUBLE* pVal) override;
    STDMETHODIMP get_Visible(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Visible(ZEMO_BOOL value) override;
    STDMETHODIMP get_Width(DOUBLE* pVal) override;
    STDMETHODIMP put_Width(DOUBLE value) override;
    STDMETHODIMP get_WindowNumber(LONG* pVal) override;
    STDMETHODIMP get_WindowState(ZemoWindowState* pVal) override;
    STDMETHODIMP put_WindowState(ZemoWindowState value) override;
    STDMETHODIMP get_Zoom(DOUBLE* pVal) override;
    STDMETHODIMP put_Zoom(DOUBLE value) override;
    STDMETHODIMP Activate() override;
    STDMETHODIMP Close(VARIANT* SaveChanges, VARIANT* Filename, VARIANT* Filter) override;
    STDMETHODIMP LargeScroll(VARIANT* Down, VARIANT* Up, VARIANT* ToRight, VARIANT* ToLeft) override;
    STDMETHODIMP NewWindow(Window** pVal) override;
    STDMETHODIMP SmallScroll(VARIANT* Down, VARIANT* Up, VARIANT* ToRight, VARIANT* ToLeft) override;

private:
    bool Valid() const;
    // One quantity of the window rectangle (or of the client rectangle), for the getters.
    enum class Edge { Left, Top, Width, Height };
    HRESULT ReadRect(DOUBLE* out, Edge edge, bool client);
    // Replaces one quantity of the rectangle and moves the window there.
    HRESULT MoveEdge(DOUBLE value, Edge edge);

    CApplicationObject* m_application = nullptr; // not counted
    HWND m_window = nullptr;
};

class CWindowsObject : public CGXRoot,
                       public IDispatchImpl<Windows, &IID_Windows, &LIBID_ZEMOGX, 4, 0>,
                       public ISupportErrorInfoImpl<&IID_Windows> {
public:
    BEGIN_COM_MAP(CWindowsObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(Windows)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The given Application, else the process's (made when there is none); E_FAIL without one.
    HRESULT Bind(CApplicationObject* application);
    void Unbind() { m_application = nullptr; }

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, Window** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Arrange(ZemoArrangeStyle ArrangeStyle) override;

private:
    CApplicationObject* m_application = nullptr; // not counted
};

// The Window object of a window handle, without a reference: found in the Application's map, else,
// with `create`, made and bound; null with S_OK when not found and not to be made. Without an
// Application the process's is taken (not made); none gives E_FAIL.
HRESULT WindowObjectFromHost(HWND window, CWindowObject** out, BOOL create, CApplicationObject* application);
