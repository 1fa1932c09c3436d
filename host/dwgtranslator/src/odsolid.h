// ODREAD's 3DSOLIDs: the SAT text of the entity restored by the SAT kit and handed to the host's 3D
// modeller face by face, each as a B-spline surface with its loops.
#pragma once

#include "dwgdb/dwgdb.h"
#include "modeler3d.h"

#include <string>
#include <vector>

namespace odsolid {

class SolidReader {
public:
    explicit SolidReader(IHost3DModeler* modeler) : m_modeler(modeler) {}

    // The bodies of the 3DSOLID's SAT text as one modeller body (several bodies as one group),
    // placed by their transforms; null with the kit's or the modeller's reason.
    ModelerBody* Read(const Tk3dSolidBody& solid, std::string& reason);

private:
    IHost3DModeler* m_modeler;
    std::string m_text;               // the SAT text, reused from one solid to the next
    std::vector<ModelerFace> m_faces; // one body's faces, likewise
};

} // namespace odsolid
