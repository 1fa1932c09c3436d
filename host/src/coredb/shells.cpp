/*
 * Ties a graphic to its G3Shell and a drawing to its DWG database through side records made when
 * first needed. The links own one reference to their shell, and the graphic is removed as holder
 * before that reference is released. GraphicRecShell makes a surface's shell on first request and
 * keeps it, while GraphicRecSetShell swaps it.
 */
#include "coredb/shells.h"

#include "coredb/graphiclinks.h"
#include "geomlib.h"

namespace hostdb {

GraphicLinks::~GraphicLinks() {
    if (shell) {
        shell->RemoveHolder(owner);
        shell->Release();
    }
}

void GraphicLinksFree::operator()(GraphicLinks* links) const {
    delete links;
}

void DrawingDwgTieFree::operator()(DrawingDwgTie* tie) const {
    delete tie;
}

GraphicLinks& LinksOf(GraphicStruct* graphic) {
    if (!graphic->links) {
        graphic->links.reset(new GraphicLinks());
        graphic->links->owner = graphic;
    }
    return *graphic->links;
}

} // namespace hostdb

G3Shell* GraphicRecShell(GraphicStruct* graphic) {
    if (!graphic) return nullptr;
    if (graphic->links && graphic->links->shell) return graphic->links->shell;
    if (graphic->kind != GRAPHIC_KIND_SURFACE) return nullptr;
    G3Shell* shell = G3Shell::FromSurface(graphic);
    if (!shell) return nullptr;
    hostdb::GraphicLinks& links = hostdb::LinksOf(graphic);
    links.shell = shell; // the reference FromSurface gave
    shell->AddHolder(graphic);
    return shell;
}

void GraphicRecSetShell(GraphicStruct* graphic, G3Shell* shell) {
    if (!graphic) return;
    hostdb::GraphicLinks& links = hostdb::LinksOf(graphic);
    if (links.shell == shell) return;
    // Taken before the old shell goes, so the new one survives even if that release drops its last
    // other reference.
    if (shell) shell->AddRef();
    if (links.shell) {
        links.shell->RemoveHolder(graphic);
        links.shell->Release();
    }
    links.shell = shell;
    // The graphic becomes a holder only once its surface has been filled from the shell.
    if (shell && graphic->kind == GRAPHIC_KIND_SURFACE && shell->FillSurface(graphic)) shell->AddHolder(graphic);
}

OdRxObject* DrawingRecDwgDatabase(const DrawingStruct* drawing) {
    return drawing && drawing->dwgTie ? drawing->dwgTie->database.get() : nullptr;
}

void DrawingRecSetDwgDatabase(DrawingStruct* drawing, OdRxObject* database) {
    if (!drawing) return;
    if (!database) {
        drawing->dwgTie.reset();
        return;
    }
    if (!drawing->dwgTie) drawing->dwgTie.reset(new hostdb::DrawingDwgTie());
    drawing->dwgTie->database = OdRxObjectPtr(database);
}
