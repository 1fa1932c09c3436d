// Annotation made by Open CASCADE's own entity classes, for the import tests to compare with.
//   iges_occt_annotation write file.igs   a general note, a leader, a linear and an angular dimension
//                                         and a sectioned area, written by Open CASCADE's IGES writer
//   iges_occt_annotation list file.igs    what Open CASCADE's entities of a file hold, one per line:
//     note <x> <y> <z> <box height> <box width> <rotation> <text>     every string of every 212
//     leader <form> <height> <width> <depth> <x> <y> <n> <x y>...     every 214 but an angular
//                                                                     dimension's: head, segment tails
//     angular <x> <y> <radius> <x y>...                               every 202: vertex, its leaders'
//                                                                     heads
//     area <pattern> <angle> <distance> <points>...                   every 230 over a 106 boundary
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESDimen_AngularDimension.hxx>
#include <IGESDimen_GeneralNote.hxx>
#include <IGESDimen_LeaderArrow.hxx>
#include <IGESDimen_LinearDimension.hxx>
#include <IGESDimen_SectionedArea.hxx>
#include <IGESDimen_WitnessLine.hxx>
#include <IGESGeom_CopiousData.hxx>
#include <IGESGraph_HArray1OfTextFontDef.hxx>
#include <IGESData_HArray1OfIGESEntity.hxx>
#include <Interface_HArray1OfHAsciiString.hxx>
#include <TColStd_HArray1OfInteger.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfXY.hxx>
#include <TColgp_HArray1OfXYZ.hxx>
#include <gp_XY.hxx>
#include <TCollection_HAsciiString.hxx>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

Handle(IGESDimen_GeneralNote) Note(const char* text, double x, double y, double height, double rotation) {
    auto one = [](auto value, auto array) {
        array->SetValue(1, value);
        return array;
    };
    Handle(IGESDimen_GeneralNote) note = new IGESDimen_GeneralNote;
    const int n = static_cast<int>(std::strlen(text));
    note->Init(one(n, new TColStd_HArray1OfInteger(1, 1)), one(0.6 * height * n, new TColStd_HArray1OfReal(1, 1)),
               one(height, new TColStd_HArray1OfReal(1, 1)), one(1, new TColStd_HArray1OfInteger(1, 1)),
               new IGESGraph_HArray1OfTextFontDef(1, 1), one(M_PI / 2, new TColStd_HArray1OfReal(1, 1)),
               one(rotation, new TColStd_HArray1OfReal(1, 1)), one(0, new TColStd_HArray1OfInteger(1, 1)),
               one(0, new TColStd_HArray1OfInteger(1, 1)), one(gp_XYZ(x, y, 0), new TColgp_HArray1OfXYZ(1, 1)),
               one(Handle(TCollection_HAsciiString)(new TCollection_HAsciiString(text)),
                   new Interface_HArray1OfHAsciiString(1, 1)));
    return note;
}

Handle(IGESDimen_LeaderArrow) Leader(int form, double height, double width, gp_XY head,
                                     std::initializer_list<gp_XY> tails) {
    Handle(TColgp_HArray1OfXY) segments = new TColgp_HArray1OfXY(1, static_cast<int>(tails.size()));
    int i = 1;
    for (const gp_XY& t : tails)
        segments->SetValue(i++, t);
    Handle(IGESDimen_LeaderArrow) leader = new IGESDimen_LeaderArrow;
    leader->Init(height, width, 0.0, head, segments);
    leader->SetFormNumber(form);
    return leader;
}

Handle(IGESDimen_WitnessLine) Witness(double x, double y0, double y1) {
    Handle(TColgp_HArray1OfXY) points = new TColgp_HArray1OfXY(1, 3);
    points->SetValue(1, gp_XY(x, y0));
    points->SetValue(2, gp_XY(x, y0 + 0.5));
    points->SetValue(3, gp_XY(x, y1));
    Handle(IGESDimen_WitnessLine) line = new IGESDimen_WitnessLine;
    line->Init(1, 0.0, points);
    return line;
}

int Write(const char* path) {
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 0);
    writer.AddEntity(Note("OCCT NOTE", 10, 20, 2.5, 0.5));
    writer.AddEntity(Leader(2, 1.5, 0.75, gp_XY(0, 0), {gp_XY(10, 0), gp_XY(10, 5)}));

    Handle(IGESDimen_LinearDimension) linear = new IGESDimen_LinearDimension;
    linear->Init(Note("25.4", 11, 31, 1.8, 0), Leader(1, 1, 0.5, gp_XY(0, 30), {gp_XY(10, 30)}),
                 Leader(1, 1, 0.5, gp_XY(25.4, 30), {gp_XY(15.4, 30)}), Witness(0, 0, 32), Witness(25.4, 0, 32));
    writer.AddEntity(linear);

    Handle(IGESDimen_AngularDimension) angular = new IGESDimen_AngularDimension;
    angular->Init(Note("90", 40, 40, 2, M_PI / 4), Witness(50, 0, 20), Witness(30, 0, 20), gp_XY(30, 0), 20,
                  Leader(11, 2, 1, gp_XY(50, 0), {gp_XY(44.1421356237, 14.1421356237)}),
                  Leader(11, 2, 1, gp_XY(30, 20), {gp_XY(44.1421356237, 14.1421356237)}));
    writer.AddEntity(angular);

    // Data type 1: (x, y) pairs at one z.
    Handle(TColStd_HArray1OfReal) square = new TColStd_HArray1OfReal(1, 10);
    const double corners[10] = {60, 0, 80, 0, 80, 20, 60, 20, 60, 0};
    for (int i = 0; i < 10; ++i)
        square->SetValue(i + 1, corners[i]);
    Handle(IGESGeom_CopiousData) boundary = new IGESGeom_CopiousData;
    boundary->Init(1, 0.0, square);
    boundary->SetClosedPath2D();
    Handle(IGESDimen_SectionedArea) area = new IGESDimen_SectionedArea;
    area->Init(boundary, 7, gp_XYZ(60, 0, 0), 2.5, 0.3, Handle(IGESData_HArray1OfIGESEntity)());
    writer.AddEntity(area);

    writer.ComputeModel();
    return writer.Write(path) ? 0 : 1;
}

int List(const char* path) {
    IGESControl_Controller::Init();
    IGESControl_Reader reader;
    if (reader.ReadFile(path) != IFSelect_RetDone) return 1;
    Handle(IGESData_IGESModel) model = reader.IGESModel();
    // An angular dimension's leaders are arcs about its vertex: they are listed with it.
    std::vector<Handle(IGESData_IGESEntity)> arcLeaders;
    for (int i = 1; i <= model->NbEntities(); ++i)
        if (auto angular = Handle(IGESDimen_AngularDimension)::DownCast(model->Entity(i))) {
            arcLeaders.push_back(angular->FirstLeader());
            arcLeaders.push_back(angular->SecondLeader());
        }
    for (int i = 1; i <= model->NbEntities(); ++i) {
        Handle(IGESData_IGESEntity) e = model->Entity(i);
        if (auto note = Handle(IGESDimen_GeneralNote)::DownCast(e)) {
            for (int k = 1; k <= note->NbStrings(); ++k) {
                const gp_Pnt p = note->StartPoint(k);
                std::printf("note %.17g %.17g %.17g %.17g %.17g %.17g %s\n", p.X(), p.Y(), p.Z(), note->BoxHeight(k),
                            note->BoxWidth(k), note->RotationAngle(k), note->Text(k)->ToCString());
            }
        } else if (auto leader = Handle(IGESDimen_LeaderArrow)::DownCast(e)) {
            if (std::find(arcLeaders.begin(), arcLeaders.end(), e) != arcLeaders.end()) continue;
            std::printf("leader %d %.17g %.17g %.17g %.17g %.17g %d", leader->FormNumber(), leader->ArrowHeadHeight(),
                        leader->ArrowHeadWidth(), leader->ZDepth(), leader->ArrowHead().X(), leader->ArrowHead().Y(),
                        leader->NbSegments());
            for (int k = 1; k <= leader->NbSegments(); ++k)
                std::printf(" %.17g %.17g", leader->SegmentTail(k).X(), leader->SegmentTail(k).Y());
            std::printf("\n");
        } else if (auto angular = Handle(IGESDimen_AngularDimension)::DownCast(e)) {
            std::printf("angular %.17g %.17g %.17g", angular->Vertex().X(), angular->Vertex().Y(), angular->Radius());
            for (const auto& leader : {angular->FirstLeader(), angular->SecondLeader()})
                std::printf(" %.17g %.17g", leader->ArrowHead().X(), leader->ArrowHead().Y());
            std::printf("\n");
        } else if (auto area = Handle(IGESDimen_SectionedArea)::DownCast(e)) {
            std::printf("area %d %.17g %.17g", area->Pattern(), area->Angle(), area->Distance());
            if (auto curve = Handle(IGESGeom_CopiousData)::DownCast(area->ExteriorCurve()))
                for (int k = 1; k <= curve->NbPoints(); ++k)
                    std::printf(" %.17g %.17g", curve->Point(k).X(), curve->Point(k).Y());
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    std::fprintf(stderr, "usage: iges_occt_annotation write|list file.igs\n");
    return 2;
}
