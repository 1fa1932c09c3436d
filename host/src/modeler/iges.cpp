// The modeller's IGES road over Open CASCADE's IGES exchange: the reader turns each top-level shape
// of a file (and each top-level CSG primitive, which the exchange does not transfer) into a body in
// millimetres and hands the bodies out as solid graphics, in the file's order (trimmed planes bounded
// by lines built as the transfer builds them, without its cost); the writer puts bodies into one file, solids
// as manifold solid B-rep objects and other bodies as trimmed faces, all on B-spline geometry.
#include "occtmodel.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>

#if defined(__SANITIZE_ADDRESS__)
#define GX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GX_LEAK_CHECKED 1
#endif
#endif
#ifdef GX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace hostmodeler {

namespace {

std::function<void(const char*)>& ReadHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

// Whether a shape has geometry within finite bounds: an unbounded surface read on its own (a plane,
// a cylinder) transfers as a face reaching to the kernel's infinity, which no body can be.
bool IsFinite(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid() || box.IsOpen()) return false;
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    box.Get(x0, y0, z0, x1, y1, z1);
    for (double c : {x0, y0, z0, x1, y1, z1})
        if (Precision::IsInfinite(c)) return false;
    return true;
}

// Whether the path is a file that opens for reading. Open CASCADE's reader keeps the buffers of a read
// whose file does not open and loses them with its next read: such a path never reaches it.
bool OpensForReading(const char* path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

class IgesTranslator final : public IHostIgesTranslator {
public:
    explicit IgesTranslator(AppStruct* app) : app_(app) {}

    bool Read(const char* path) override {
        bodies_.clear();
        next_ = 0;
        if (!path) return false;
        if (ReadHook()) ReadHook()(path);
        if (!OpensForReading(path)) return false;
        std::vector<BodyPtr> read;
        const bool done = Guard(
            [&] {
                PrepareIgesExchange();
                IGESControl_Reader reader;
                if (reader.ReadFile(path) != IFSelect_RetDone) return false;
                auto add = [&](const TopoDS_Shape& shape) {
                    BodyPtr body(new ModelerBody);
                    body->shape = shape;
                    read.push_back(std::move(body));
                };
                const IGESData_GlobalSection& global = reader.IGESModel()->GlobalSection();
                const double unit = global.UnitValue();
                const double precision = global.Resolution() * unit;
                // Root by root, in the file's order: a trimmed plane bounded by lines is built
                // straight away, anything else transferred on its own, so that one the kernel
                // fails on costs no other its body.
                const int roots = reader.NbRootsForTransfer();
                for (int i = 1; i <= roots; ++i) {
                    const Handle(Standard_Transient) root = reader.RootForTransfer(i);
                    TopoDS_Shape face;
                    if (DirectIgesFace(root, unit, precision, face)) {
                        add(face);
                        continue;
                    }
                    const int before = reader.NbShapes();
                    if (!Guard([&] { return static_cast<bool>(reader.TransferEntity(root)); }, false)) continue;
                    for (int k = before + 1; k <= reader.NbShapes(); ++k) {
                        const TopoDS_Shape& shape = reader.Shape(k);
                        if (!shape.IsNull() && IsFinite(shape)) add(shape);
                    }
                }
                for (const TopoDS_Shape& shape : TransferIgesPrimitives(reader))
                    if (!shape.IsNull() && IsFinite(shape)) add(shape);
                return true;
            },
            false);
        if (done) bodies_ = std::move(read);
        return !bodies_.empty();
    }

    GraphicStruct* NextResult(int) override {
        while (next_ < bodies_.size())
            if (GraphicStruct* g = NewSolidGraphic(app_, bodies_[next_++].release())) return g;
        return nullptr;
    }

    void Release(int flag) override {
        if (flag) delete this;
    }

private:
    ~IgesTranslator() = default;

    AppStruct* app_;
    std::vector<BodyPtr> bodies_;
    size_t next_ = 0;
};

class IgesExporter final : public IHostIgesExporter {
public:
    void AddSolid(GraphicStruct* graphic, const MatrixStruct* matrix) override {
        BodyPtr body(kernel::CopyBody(GraphicGetAcisProperty(graphic)));
        if (body && kernel::TransformBody(body.get(), matrix)) bodies_.push_back(std::move(body));
    }

    bool WriteIges(const char* path) override {
        if (!path || bodies_.empty()) return false;
        return Guard(
            [&] {
                PrepareIgesExchange();
                // In millimetres as the shapes are: the numbers are the bodies' own. A body that holds
                // a solid goes into the file as a manifold solid B-rep object (186), whose faces share
                // their edges; any other (faces, shells) as trimmed faces. Both writers fill one model.
                IGESControl_Writer writer("MM", 0);
                IGESControl_Writer solids(writer.Model(), 1);
                bool added = false;
                for (const BodyPtr& body : bodies_) {
                    // Every surface and curve in B-spline form: faces of 128 bounded by 126 curves.
                    BRepBuilderAPI_NurbsConvert nurbs(body->shape, Standard_True);
                    if (!nurbs.IsDone()) continue;
                    const bool solid = TopExp_Explorer(nurbs.Shape(), TopAbs_SOLID).More();
                    if ((solid ? solids : writer).AddShape(nurbs.Shape())) added = true;
                }
                if (!added) return false;
                writer.ComputeModel();
                return static_cast<bool>(writer.Write(path));
            },
            false);
    }

    void Release(int flag) override {
        if (flag) delete this;
    }

private:
    ~IgesExporter() = default;

    std::vector<BodyPtr> bodies_;
};

} // namespace

void PrepareIgesExchange() {
    static const bool registered = [] {
        // The kernel keeps the tables it registers here for the life of the process, some where the
        // leak checker does not see them.
#ifdef GX_LEAK_CHECKED
        __lsan::ScopedDisabler kept;
#endif
        IGESControl_Controller::Init();
        return true;
    }();
    (void)registered;
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    Interface_Static::SetCVal("xstep.cascade.unit", "MM");
}

namespace kernel {

IHostIgesExporter* OwnIgesExporter() {
    return new IgesExporter;
}

IHostIgesTranslator* OwnIgesTranslator(AppStruct* app) {
    return new IgesTranslator(app);
}

void SetIgesReadHook(std::function<void(const char* path)> hook) {
    ReadHook() = std::move(hook);
}

} // namespace kernel

} // namespace hostmodeler
