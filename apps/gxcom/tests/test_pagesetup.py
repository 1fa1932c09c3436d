"""A drawing laid out for printing from a script: landscape paper, margins, a scale text and three
pages across. A drawing of the host's hands the layout to the host; a stand-alone Drawing keeps it in
the drawing itself, whose sheet corners (its extents variables) the layout then makes."""

import pytest

import gxcom
from test_drawings import write_stl


def corners(drawing):
    return [list(drawing.Properties(name).Value) for name in ("ExtentsMin", "ExtentsMax")]


def lay_out(ps):
    """The script's layout, checked in the interface's units."""
    assert (ps.PrinterWidth, ps.PrinterHeight, ps.PrinterOrientation) == (215.9, 279.4, 0)  # Letter
    ps.PrinterOrientation = 1  # landscape
    ps.LeftMargin = ps.RightMargin = 1.0  # centimetres
    ps.Scale = "1 = 50"
    ps.Columns = 3
    assert (ps.PrinterWidth, ps.PrinterHeight) == (279.4, 215.9)
    assert (ps.Scale, ps.LeftMargin, ps.RightMargin, ps.Columns) == (50, 1.0, 1.0, 3)
    # Three pages' printable width and one pair of margins, in millimetres on paper.
    assert ps.SheetWidth == pytest.approx(20 + 3 * (279.4 - 20), abs=1e-9)
    with pytest.raises(gxcom.ComError):
        ps.Columns = 100
    assert ps.Columns == 3


def test_layout_of_an_opened_drawing(registered_home, tmp_path):
    plan = tmp_path / "plan.stl"
    write_stl(plan)
    app = gxcom.CreateObject("ZEMOGX.Application")
    dwg = app.Drawings.Open(str(plan))
    ps = dwg.PageSetup
    lay_out(ps)
    print(ps.PrinterWidth, ps.PrinterHeight, ps.SheetWidth, ps.SheetHeight, ps.Columns, ps.Rows)
    assert dwg.PageSetup.Columns == 3  # the Drawing keeps its one PageSetup
    assert ps.Drawing == dwg and ps.Parent == dwg
    dwg.Close(False)


def test_layout_written_into_a_standalone_drawing(registered_home):
    dwg = gxcom.CreateObject("ZEMOGX.Drawing")
    ps = dwg.PageSetup
    lay_out(ps)
    low, high = corners(dwg)
    print(low, high, ps.SheetWidth, ps.SheetHeight)
    assert (high[0] - low[0]) / (high[1] - low[1]) == pytest.approx(ps.SheetWidth / ps.SheetHeight, rel=1e-12)


@pytest.mark.parametrize("make", ["app.Drawings.Add()", "gxcom.CreateObject('ZEMOGX.Drawing')"])
def test_margins_mark_the_drawing_and_its_file_keeps_them(registered_home, tmp_path, make):
    app = gxcom.CreateObject("ZEMOGX.Application")
    dwg = eval(make)
    dwg.Graphics.AddLineSingle(0, 0, 0, 10, 10, 0)
    ps = dwg.PageSetup
    margins = {"LeftMargin": 1.5, "TopMargin": 0.5, "RightMargin": 2.0, "BottomMargin": 0.25}
    for name, value in margins.items():
        dwg.Saved = True
        setattr(ps, name, value)
        assert not dwg.Saved, name
    dwg.Saved = True
    ps.Columns = 2
    assert not dwg.Saved
    path = tmp_path / "laid.gxd"
    dwg.SaveAs(str(path))
    dwg.Close(False)
    again = app.Drawings.Open(str(path)).PageSetup
    assert {name: getattr(again, name) for name in margins} == margins
