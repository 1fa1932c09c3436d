"""What a save leaves out of its file on purpose is told to the script, through `gxhost script`: the
save succeeds and issues a gxcom.ComWarning naming the file, the count and why (graphics on layers
that are not visible, texts of a format that holds none); a save that leaves nothing out issues none."""

import textwrap

from conftest import script_lines


def test_a_save_tells_what_it_left_out(tmp_path):
    folder = tmp_path / "out"
    folder.mkdir()
    lines = script_lines(tmp_path, textwrap.dedent(f"""\
        import os, warnings
        import gxcom
        folder = {str(folder)!r}
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        d.Graphics.AddLineSingle(0, 0, 0, 10, 0, 0)
        notes = d.Layers.Add("Notes", Visible=False)
        notes.AddLineSingle(0, 5, 0, 10, 5, 0)
        notes.AddLineSingle(0, 6, 0, 10, 6, 0)
        d.Graphics.AddText("Title", 1, 1, 0, 2.5)

        def save(call, *args):
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                getattr(d, call)(*args)
            told = [(hex(w.message.hresult), w.message.description.replace(folder, "OUT"))
                    for w in caught if isinstance(w.message, gxcom.ComWarning)]
            print(call, os.path.basename(args[0]) if args and isinstance(args[0], str) else "", told)

        save("SaveCopyAs", os.path.join(folder, "a.igs"))
        save("SaveAs", os.path.join(folder, "b.obj"))
        save("Save")
        notes.Visible = True
        save("SaveCopyAs", os.path.join(folder, "c.igs"))
        save("Close", True)
        # Printed once, as Python prints warnings, when the script does not catch them.
        e = app.Drawings.Add()
        hidden = e.Layers.Add("Hidden", Visible=False)
        hidden.AddLineSingle(0, 0, 0, 1, 1, 0)
        e.SaveCopyAs(os.path.join(folder, "d.dgn"))
        print(sorted(os.listdir(folder)))
        """))
    hidden = "OUT/{}: 2 graphics on hidden layers left out"
    assert lines == [
        f"SaveCopyAs a.igs [('0x40201', '{hidden.format('a.igs')}')]",
        f"SaveAs b.obj [('0x40201', '{hidden.format('b.obj')}\\nOUT/b.obj: 1 text left out: the format holds no text')]",
        f"Save  [('0x40201', '{hidden.format('b.obj')}\\nOUT/b.obj: 1 text left out: the format holds no text')]",
        "SaveCopyAs c.igs []",
        "Close  [('0x40201', 'OUT/b.obj: 1 text left out: the format holds no text')]",
        "['a.igs', 'b.obj', 'c.igs', 'd.dgn']",
    ]
