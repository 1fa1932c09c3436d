"""gxcom: scripts over the object model.

Objects are made by ProgID through the registry of the host's home and called by name through
IDispatch and their type information:

    import gxcom
    app = gxcom.CreateObject("ZEMOGX.Application")
    print(app.Name, app.Version, app.Build, app.Path)

Values: int -> VT_I4 (VT_R8 beyond 32 bits), float -> VT_R8, str -> VT_BSTR, bool -> VT_BOOL,
None -> VT_EMPTY, a list or tuple of numbers (int or float, not bool) or an array.array('d') ->
SAFEARRAY of VT_R8 (equal-length lists of such rows: 2-D), any other list or tuple -> SAFEARRAY of
VARIANT (equal-length rows: 2-D), an object -> VT_DISPATCH, Missing -> an omitted argument,
Ref(x) -> x by reference (its value is updated after the call). Back: arrays as lists (2-D as lists of
rows), objects as proxies, an omitted VT_ERROR as Missing, other VT_ERRORs as int.

A failed call raises ComError. A call that succeeds with more to tell (a save that left graphics out
of its file, an open whose reader left something out) issues a ComWarning through the warnings module,
its description saying what. Text travels as Python holds it, lone surrogates too (a byte of a file
name that is no UTF-8 as U+DC80..U+DCFF).
"""

import os as _os
import types as _types
import warnings as _warnings

from . import _gxcom

_GET = 3  # DISPATCH_METHOD | DISPATCH_PROPERTYGET
_UNKNOWN_NAME = 0x80020006
_BAD_PARAM_COUNT = 0x8002000E


class ComError(Exception):
    """A failed call: hresult (unsigned 32 bits), scode (signed), source and description."""

    def __init__(self, message, hresult=0, source="", description=""):
        super().__init__(message)
        self.hresult = hresult & 0xFFFFFFFF
        self.scode = self.hresult - (1 << 32) if self.hresult & 0x80000000 else self.hresult
        self.source = source
        self.description = description


class ComWarning(UserWarning):
    """A call that succeeded with more to tell (a save or an open that left something out): hresult
    (the success code, unsigned 32 bits), source and description, as a ComError has them."""

    def __init__(self, message, hresult=0, source="", description=""):
        super().__init__(message)
        self.hresult = hresult & 0xFFFFFFFF
        self.source = source
        self.description = description


def _warn(hresult, source, description, what):
    # Called from a member's call: the script's line is three frames up (this, the call, the script).
    _warnings.warn(ComWarning("%s: %s" % (what, description), hresult, source, description), stacklevel=3)


class _MissingType:
    """An omitted optional argument."""

    def __repr__(self):
        return "gxcom.Missing"


Missing = _MissingType()


class Ref:
    """A value passed by reference; the call may change it."""

    def __init__(self, value=None):
        self.value = value

    def __repr__(self):
        return "gxcom.Ref(%r)" % (self.value,)


class _Bound:
    def __init__(self, obj, name):
        self._obj = obj
        self._name = name

    def __call__(self, *args, **named):
        return self._obj._invoke(self._name, _GET, args, named)

    def __repr__(self):
        return "<gxcom method %s>" % self._name


class Dispatch:
    """An object of the model: members by name, the value member by call or index, iteration."""

    __slots__ = ("_obj",)

    def __init__(self, obj):
        object.__setattr__(self, "_obj", obj)

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        obj = object.__getattribute__(self, "_obj")
        try:
            kind = obj._kind(name)
        except ComError as e:
            if e.hresult == _UNKNOWN_NAME:
                raise AttributeError(name) from None
            raise
        if kind == 2:
            return _Bound(obj, name)
        if kind == 0:
            # No type information (a class library's dispatch map): a member that wants arguments is a
            # method to be called with them.
            try:
                return obj._invoke(name, _GET, (), {})
            except ComError as e:
                if e.hresult == _BAD_PARAM_COUNT:
                    return _Bound(obj, name)
                raise
        return obj._invoke(name, _GET, (), {})

    def __setattr__(self, name, value):
        self._obj._put(name, value, False)

    def __call__(self, *args, **named):
        return self._obj._invoke("", _GET, args, named)

    def __getitem__(self, key):
        return self(*key) if isinstance(key, tuple) else self(key)

    def __iter__(self):
        return iter(self._obj._enum())

    # Two proxies of one COM object (one IUnknown) are equal and hash alike, whatever interface each
    # came as; others differ.
    def __eq__(self, other):
        return isinstance(other, Dispatch) and self._obj._identity == other._obj._identity

    def __hash__(self):
        return hash(self._obj._identity)

    def __repr__(self):
        return "<gxcom object>"


Sink = _gxcom.SinkCore
Sink.__doc__ = "An IDispatch whose members are the handler's methods, called by name."

_gxcom._set_types(Missing, Ref, Dispatch, ComError)
_gxcom._set_warn(_warn)


def init(home=None, modules=None):
    """The host's home (registry, INI files) and the module folder."""
    _gxcom.init(home, modules)


def CreateObject(progid):
    """A new object of the class registered under the ProgID (or "{CLSID}")."""
    return _gxcom.create_object(progid)


def setref(obj, name, value):
    """Sets an object property by reference (Basic's Set)."""
    obj._obj._put(name, value, True)


def constants(library):
    """The enumeration constants of a registered type library, by its name ("ZEMOGX"); ComError when no
    registered library has that name."""
    return _types.SimpleNamespace(**_gxcom.constants(library))


def advise(obj, sink):
    """Connects a Sink to the object's (first) event interface; answers the connection's cookie. The
    Application's events (its drawings' and views' among them) come through app.ConnectEvents(sink)."""
    return _gxcom.advise(obj._obj, sink)


def unadvise(obj, cookie):
    _gxcom.unadvise(obj._obj, cookie)


def _default_modules():
    built = _os.path.join(_os.path.dirname(_os.path.abspath(__file__)), "..", "..", "modules")
    return _os.path.normpath(built) if _os.path.isdir(built) else None


init(_os.environ.get("GX_HOME") or None, _os.environ.get("GX_MODULE_DIR") or _default_modules())
