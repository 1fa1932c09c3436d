"""gxcom's own layer over the ATL test server: values both ways, arguments (omitted, named, by
reference), property puts, constants, errors and an event sink called by name."""

import array
import os

import pytest

import gxcom
from conftest import register

I4_MAX = 2**31 - 1


@pytest.fixture(scope="module")
def calls(tmp_path_factory):
    home = tmp_path_factory.mktemp("home")
    register(home, os.environ["GXATL_TEST_SERVER"])
    gxcom.init(home=str(home))
    return gxcom.CreateObject("GxAtl.Calls")


# Each value goes out as a VARIANT by reference and comes back as the server left it: what comes back
# shows the VARIANT it went as (numbers in a VT_R8 array come back as floats).
@pytest.mark.parametrize("value, back", [
    (7, 7),
    (I4_MAX + 1, float(I4_MAX + 1)),
    (2.5, 2.5),
    ("text \u00e9\u20ac", "text \u00e9\u20ac"),
    (True, True),
    (None, None),
    (gxcom.Missing, gxcom.Missing),
    ([1, 2.5, 3], [1.0, 2.5, 3.0]),
    ((4, 5), [4.0, 5.0]),
    (array.array("d", [0.5, 1.5]), [0.5, 1.5]),
    ([[1, 2], [3, 4], [5, 6]], [[1.0, 2.0], [3.0, 4.0], [5.0, 6.0]]),
    (["a", 1, True], ["a", 1, True]),
    ([True, False], [True, False]),
    ([["a", 1], ["b", 2]], [["a", 1], ["b", 2]]),
    ([[1, 2], [3]], [[1.0, 2.0], [3.0]]),
    ([], []),
])
def test_values_both_ways(calls, value, back):
    ref = gxcom.Ref(value)
    calls.Swap(gxcom.Ref(0), gxcom.Ref(False), ref)
    assert ref.value == back
    assert type(ref.value) is type(back)
    if isinstance(back, list) and back and isinstance(back[0], list):
        assert all(type(a) is type(b) for row, rb in zip(ref.value, back) for a, b in zip(row, rb))


def test_arguments(calls):
    assert calls.Add(2, 3) == 5
    assert calls.Add(b=3, a=4) == 7  # named by their parameter names
    assert calls.Many(1, "x", 2.5, None) == 3  # the rest of a vararg member
    assert calls.Cell(2, 3) == 23.0  # a property with arguments is called
    assert calls.Build == "1"  # the lcid argument is the dispatcher's
    calls.Options(1)
    calls.Options(1, gxcom.Missing, 9)
    flag = gxcom.Ref(True)
    number = gxcom.Ref(41)
    calls.Swap(number, flag, gxcom.Ref())
    assert (number.value, flag.value) == (41, True)
    with pytest.raises(gxcom.ComError) as mismatch:
        calls.Add("not a number", 1)
    assert mismatch.value.hresult == 0x80020005  # DISP_E_TYPEMISMATCH


def test_properties_and_setref(calls):
    calls.Name = "first"
    assert calls.Name == "first"
    gxcom.setref(calls, "Name", "by reference")  # a put takes a Set too
    assert calls.Name == "by reference"
    gxcom.setref(calls, "Item", None)


def test_errors_and_constants(calls):
    with pytest.raises(gxcom.ComError) as failed:
        calls.Fail(0x80040005 - (1 << 32))
    assert failed.value.hresult == 0x80040005
    assert failed.value.source == "GxAtl.Calls"
    assert failed.value.description == "Fail was called"
    with pytest.raises(gxcom.ComError) as enum:
        list(calls)  # DISPID_NEWENUM: this server has no enumerator
    assert enum.value.hresult == 0x80004001
    names = gxcom.constants("GXTESTLib")
    assert (names.gxLight, names.gxDark) == (1, 2)


def test_sink_called_by_name_sets_a_reference(calls):
    class Handler:
        def __init__(self):
            self.calls = 0

        def fired(self, cancel):  # matched without case
            self.calls += 1
            cancel.value = True

    handler = Handler()
    cookie = gxcom.advise(calls, gxcom.Sink(handler))
    assert calls.Flag() is True
    assert handler.calls == 1
    gxcom.unadvise(calls, cookie)
    assert calls.Flag() is False
