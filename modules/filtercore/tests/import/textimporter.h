// A small importer for the tests: it reads model objects from a text, one object a line, and hands
// them to the import driver.
//
// A line is a keyword, its values and optional settings `key=value`:
//   line x y z x y z ...        open polyline          shape x y z ...      closed polyline
//   point x y z                 point marker           text x y z height word
//   circle x y z r              whole circle           arc x y z r start end (radians)
//   group                       group; its members follow, up to "end"
//   groupof n                   group holding the next n objects as its children
//   array n                     list of the next n objects
//   block name x y z            block with base point; its members follow, up to "end"
//   xref name file              external reference read from the file; its members follow
//   attdef tag x y z            attribute definition given to inserts (flags 0x82)
//   insert name x y z [tag=value ...]   insert with attribute values
//   view name                   named view ("-": no name)
//   viewport name x1 y1 x2 y2   viewport showing the named view
//   end                         ends the members of a block or group (null for the driver)
//   skip                        answers 0, leaving an object behind
//   fail                        throws a foreign exception
// Settings: layer=NAME colour=N style=NAME dash=a,b,... scale=S width=W move=x,y,z (a translation)
// brush=NAME.
// Every object read moves the meter by one.
#pragma once

#include "import.h"
#include "model/arcgr.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "model/pointgr.h"
#include "model/polylinegr.h"
#include "model/textgr.h"
#include "model/viewgr.h"
#include "model/viewportgr.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct TextImportOptions {
    bool paper = false;                // import into paper space
    bool collapse = false;             // collapse single groups
    const char* units = nullptr;       // the source's unit name
    MatrixStruct* transform = nullptr; // taken over by the importer
    bool hasExtents = false;           // the source tells its extents
    CVertex extentsLow, extentsHigh;
};

class CTextImporter : public CImport {
public:
    CTextImporter(AppStruct* app, DrawingStruct* drawing, const std::string& text,
                  const TextImportOptions& options = {})
        : CImport(app, 0, drawing, "test.txt", options.transform), m_options(options) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t start = line.find_first_not_of(" \t");
            if (start != std::string::npos && line[start] != '#') m_lines.push_back(line.substr(start));
        }
    }

    int ReadElement(CCommonGr*& object) override {
        if (m_next >= m_lines.size()) return 1; // the end: no object
        GetMeter()->Advance(1);
        std::istringstream words(m_lines[m_next++]);
        std::string keyword;
        words >> keyword;
        if (keyword == "end") return 1;
        if (keyword == "skip") {
            object = new CVertex3D(1, 2, 3); // left behind: not the driver's to keep
            return 0;
        }
        if (keyword == "fail") throw std::runtime_error("not a filter error");
        object = Parse(keyword, words).release();
        return 1;
    }

    const char* GetSourceUnits() override { return m_options.units; }
    int ImportToPaperSpace() override { return m_options.paper ? 1 : 0; }
    int CollapseSingleGroups() override { return m_options.collapse ? 1 : 0; }
    int GetExtents(CRect3D& extents) override {
        if (!m_options.hasExtents) return 0;
        extents.SetCorner1(m_options.extentsLow);
        extents.SetCorner2(m_options.extentsHigh);
        return 1;
    }

private:
    // The next object of the text (the children of a list are read from the lines that follow).
    std::unique_ptr<CCommonGr> Parse(const std::string& keyword, std::istringstream& words) {
        std::vector<std::string> values, settings;
        for (std::string w; words >> w;)
            (w.find('=') == std::string::npos ? values : settings).push_back(w);
        auto number = [&](size_t i) { return i < values.size() ? std::stod(values[i]) : 0.0; };
        auto point = [&](size_t i) { return CVertex(number(i), number(i + 1), number(i + 2)); };
        auto name = [&](size_t i) {
            return i < values.size() && values[i] != "-" ? values[i] : std::string();
        };
        CBrushedPropertyGr pen = Pen(settings);

        if (keyword == "line" || keyword == "shape") {
            auto polyline = std::make_unique<CPolyLine3D>(pen, keyword == "shape");
            for (size_t i = 0; i + 2 < values.size(); i += 3)
                polyline->AddVertex(CVertex3D(point(i)));
            return polyline;
        }
        if (keyword == "point") {
            auto marker = std::make_unique<CPoint3D>(point(0));
            static_cast<CPropertyGr&>(*marker) = pen;
            return marker;
        }
        if (keyword == "text") {
            return std::make_unique<CText3D>(pen, point(0), name(4).c_str(), "", 0.0, number(3), 0.0, 0, 0,
                                             2);
        }
        if (keyword == "circle" || keyword == "arc") {
            auto arc = std::make_unique<CArc3D>(pen);
            CArc3D::ArcDescription d;
            d.center = point(0);
            d.primaryRadius = d.secondaryRadius = number(3);
            d.startAngle = number(4);
            d.endAngle = keyword == "circle" ? 2 * 3.141592653589793 : number(5);
            arc->SetFromDescription(d);
            arc->SetClosed(keyword == "circle");
            return arc;
        }
        if (keyword == "group") return std::make_unique<CGroup3D>(pen);
        if (keyword == "groupof" || keyword == "array") {
            std::unique_ptr<CArrayGr> list;
            if (keyword == "groupof")
                list = std::make_unique<CGroup3D>(pen);
            else
                list = std::make_unique<CArrayGr>();
            for (int i = 0; i < static_cast<int>(number(0)); ++i) {
                std::istringstream child(m_lines[m_next++]);
                std::string childKeyword;
                child >> childKeyword;
                list->GetChildren().Adopt(Parse(childKeyword, child).release());
            }
            return list;
        }
        if (keyword == "block") {
            auto block = std::make_unique<CBlock3D>(pen);
            block->SetName(name(0).c_str());
            block->SetBasePoint(point(1));
            return block;
        }
        if (keyword == "xref") {
            auto xref = std::make_unique<CXReferenceGr>(pen);
            xref->SetName(name(0).c_str());
            xref->SetFileName(name(1).c_str());
            xref->SetReferenceFlag(1);
            return xref;
        }
        if (keyword == "attdef") {
            auto definition = std::make_unique<CAttdef3D>(pen);
            definition->SetTagName(name(0).c_str());
            definition->SetInsertionPoint(point(1));
            definition->SetHeight(1.0);
            definition->SetText("?");
            definition->SetAttributeFlags(0x2);
            definition->SetPrompt("Value?");
            return definition;
        }
        if (keyword == "insert") {
            auto insert = std::make_unique<CInsert3D>(pen);
            insert->SetBlockName(name(0).c_str());
            CHMatrix place;
            place.Translate(CHVertex(number(1), number(2), number(3)));
            insert->GetProperties()->SetMatrix(place);
            for (const std::string& s : settings) {
                const size_t eq = s.find('=');
                const std::string key = s.substr(0, eq);
                if (key == "layer" || key == "colour" || key == "style" || key == "dash" || key == "scale" ||
                    key == "width" || key == "move" || key == "brush")
                    continue;
                CAttrib3D value{CPropertyGr()};
                value.SetTagName(key.c_str());
                value.SetText(s.substr(eq + 1).c_str());
                value.SetHeight(1.0);
                value.SetInsertionPoint(point(1));
                insert->GetAttributes().Add(value);
            }
            return insert;
        }
        if (keyword == "view") {
            CHViewport viewport;
            return std::make_unique<CView3D>(viewport.GetHandle(), name(0).c_str());
        }
        if (keyword == "viewport")
            return std::make_unique<CViewport3D>(name(0).c_str(), CVertex(number(1), number(2), 0),
                                                 CVertex(number(3), number(4), 0));
        throw std::invalid_argument("unknown keyword " + keyword);
    }

    static CBrushedPropertyGr Pen(const std::vector<std::string>& settings) {
        CBrushedPropertyGr pen;
        for (const std::string& s : settings) {
            const size_t eq = s.find('=');
            const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
            std::vector<double> numbers;
            std::istringstream list(value);
            for (std::string n; std::getline(list, n, ',');)
                if (!n.empty() &&
                    (std::isdigit(static_cast<unsigned char>(n[0])) || n[0] == '-' || n[0] == '.'))
                    numbers.push_back(std::stod(n));
            if (key == "layer") pen.SetLayerName(value.c_str());
            if (key == "style") pen.SetLineStyleName(value.c_str());
            if (key == "colour") pen.SetColor(static_cast<int>(numbers.at(0)));
            if (key == "dash")
                pen.SetDashes(numbers.data(), static_cast<int>(numbers.size()), pen.GetPenScale());
            if (key == "scale") pen.SetPenScale(numbers.at(0));
            if (key == "width") {
                pen.SetPenWidth(numbers.at(0));
                pen.SetWidthValid(1);
            }
            if (key == "brush") pen.GetBrush().SetName(value.c_str());
            if (key == "move") {
                CHMatrix move;
                move.Translate(CHVertex(numbers.at(0), numbers.at(1), numbers.at(2)));
                pen.SetMatrix(move);
            }
        }
        return pen;
    }

    TextImportOptions m_options;
    std::vector<std::string> m_lines;
    size_t m_next = 0;
};
